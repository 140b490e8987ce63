#pragma once

class TAVIAudioProcessor;
struct EditorServices;
struct ParameterCache;

/** What the editor and the latency report ask of the rack bays. */

/** Message thread: the number of bays the rack screen shows ("rackBays", 1..8). */
void setRackBays (TAVIAudioProcessor&, int count);
void setRackBays (const EditorServices&, int count);

/** A bay's kind from its "type" parameter, 0 (empty) for bays outside 0..7. */
int getBayKind (const TAVIAudioProcessor&, int bay) noexcept;
int getBayKind (const EditorServices&, int bay) noexcept;
int getBayKind (const ParameterCache&, int bay) noexcept;

/** The latency the rack bays add, as part of `totalLatency`. */
int rackStageLatency (const TAVIAudioProcessor&) noexcept;
