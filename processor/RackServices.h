#pragma once

class TAVIAudioProcessor;

/** What the editor and the latency report ask of the rack bays. */

/** Message thread: the number of bays the rack screen shows ("rackBays", 1..8). */
void setRackBays (TAVIAudioProcessor&, int count);

/** A bay's kind from its "type" parameter, 0 (empty) for bays outside 0..7. */
int getBayKind (const TAVIAudioProcessor&, int bay) noexcept;

/** The latency the rack bays add, as part of `totalLatency`. */
int rackStageLatency (const TAVIAudioProcessor&) noexcept;
