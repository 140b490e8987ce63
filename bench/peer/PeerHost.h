/*
 * Loads an LV2 equaliser through lilv and runs it on plain float blocks, so that a benchmark can
 * time it as one contender among others. PeerHost::shared() searches the installed plug-ins once,
 * and available() tells whether the search succeeded; call make() only if it did. make() wires up
 * an Instance with its own port memory, and process() then runs it block by block. The band
 * helpers give the settings, so a caller that uses them for its own side compares equal curves.
 */
#pragma once

#include <benchmark/benchmark.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The open equaliser of another make that TAVI is timed beside (the LSP "Parametric
// Equalizer x32 Stereo", Debian's lsp-plugins-lv2), hosted through lilv, with the Bell
// bands both sides are given.

namespace peer
{
    constexpr double rate = 48000.0;

    constexpr const char* peerUri = "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo";

    inline float bandFrequency (int band, int count)
    {
        // Logarithmic spacing from 40 Hz to 16 kHz: of three bands, the middle one gets 40 *
        // 400^0.5 = 800 Hz. A single band goes to 1 kHz, which also avoids dividing by zero.
        return count <= 1 ? 1000.0f : 40.0f * std::pow (16000.0f / 40.0f, (float) band / (float) (count - 1));
    }

    inline float bandGainDb (int band)
    {
        return band % 2 == 0 ? 4.0f : -4.0f;
    }
    constexpr float bandQ = 1.5f;

    //==============================================================================
    /** The peer through lilv: every control port at its default but the bands', the
        atom ports on empty sequences, the audio ports on the caller's buffers. */
    class PeerHost
    {
    public:
        static PeerHost& shared()
        {
            static PeerHost host;
            return host;
        }

        bool available() const noexcept { return plugin != nullptr; }

        // The plug-in holds raw pointers into these vectors, so none may be resized once its port
        // is connected.
        struct Instance
        {
            LilvInstance* instance = nullptr;
            std::vector<float> controls;
            // One entry per port of the plug-in; those of other port kinds stay empty.
            std::vector<std::vector<uint8_t>> atoms;
            std::vector<float> audio[4];   // in l, in r, out l, out r
            ~Instance()
            {
                // Null when instantiation failed in make(), which drops the half-built Instance.
                if (instance != nullptr)
                {
                    lilv_instance_deactivate (instance);
                    lilv_instance_free (instance);
                }
            }
        };

        std::unique_ptr<Instance> make (int bands, int blockSize)
        {
            auto result = std::make_unique<Instance>();
            // Static, so the map outlives this call for plug-ins that keep its pointer. It holds
            // the `this` of the first call, which suits a host reached through shared().
            static LV2_URID_Map mapData { this, &PeerHost::mapUri };
            static LV2_Feature mapFeature { LV2_URID__map, &mapData };
            static const LV2_Feature* features[] { &mapFeature, nullptr };
            result->instance = lilv_plugin_instantiate (plugin, rate, features);
            if (result->instance == nullptr)
                return nullptr;

            const uint32_t ports = lilv_plugin_get_num_ports (plugin);
            result->controls.assign (ports, 0.0f);
            result->atoms.resize (ports);
            for (auto& a : result->audio)
                a.assign ((size_t) blockSize, 0.0f);

            std::vector<float> mins (ports), maxs (ports), defs (ports);
            lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defs.data());

            int audioIn = 0, audioOut = 0;
            for (uint32_t i = 0; i < ports; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, i);
                const std::string symbol = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
                const bool input = lilv_port_is_a (plugin, port, inputClass);
                if (lilv_port_is_a (plugin, port, audioClass))
                {
                    // Ports are taken in index order: inputs fill slots 0 and 1, outputs 2 and 3.
                    // There is room for two of each.
                    auto& buffer = result->audio[input ? audioIn++ : 2 + audioOut++];
                    lilv_instance_connect_port (result->instance, i, buffer.data());
                }
                else if (lilv_port_is_a (plugin, port, atomClass))
                {
                    auto& bytes = result->atoms[i];
                    bytes.assign (8192, 0);
                    auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (bytes.data());
                    // An input holds just the sequence body, meaning no events. An output states
                    // the room after its header, 8192 - 8 = 8184 bytes, for the plug-in to write
                    // in.
                    seq->atom.size
                        = input ? (uint32_t) sizeof (LV2_Atom_Sequence_Body) : (uint32_t) (bytes.size() - sizeof (LV2_Atom));
                    seq->atom.type = input ? sequenceUrid : chunkUrid;
                    lilv_instance_connect_port (result->instance, i, bytes.data());
                }
                else
                {
                    // lilv reports NaN for a port that declares no default.
                    result->controls[i] = std::isnan (defs[i]) ? 0.0f : defs[i];
                    portIndex[symbol] = i;
                    lilv_instance_connect_port (result->instance, i, &result->controls[i]);
                }
            }

            auto set = [&] (const std::string& symbol, float value)
            {
                // Writes to memory that is already connected, so the plug-in reads the value at
                // its next run. A symbol the plug-in lacks is silently ignored.
                if (auto it = portIndex.find (symbol); it != portIndex.end())
                    result->controls[it->second] = value;
            };
            set ("mode", 0.0f);   // IIR
            for (int b = 0; b < bands; ++b)
            {
                const auto n = std::to_string (b);
                set ("ft_" + n, 1.0f);   // Bell
                set ("fm_" + n, 0.0f);   // RLC, bilinear
                set ("s_" + n, 0.0f);    // one second-order section
                set ("f_" + n, bandFrequency (b, bands));
                // The port takes a linear factor: +4 dB becomes about 1.585, -4 dB about 0.631.
                set ("g_" + n, std::pow (10.0f, bandGainDb (b) / 20.0f));
                set ("q_" + n, bandQ);
            }
            lilv_instance_activate (result->instance);
            return result;
        }

        // n must not exceed the blockSize given to make(), which sized these buffers. The input
        // copy is part of the timed cost.
        static void process (Instance& peer, const float* left, const float* right, int n)
        {
            std::memcpy (peer.audio[0].data(), left, sizeof (float) * (size_t) n);
            std::memcpy (peer.audio[1].data(), right, sizeof (float) * (size_t) n);
            lilv_instance_run (peer.instance, (uint32_t) n);
            benchmark::DoNotOptimize (peer.audio[2].data());
            benchmark::DoNotOptimize (peer.audio[3].data());
        }

    private:
        PeerHost()
        {
            world = lilv_world_new();
            lilv_world_load_all (world);
            auto* uri = lilv_new_uri (world, peerUri);
            // Null if the peer is not installed. The plug-in belongs to the world, so only the URI
            // node is freed.
            plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
            lilv_node_free (uri);
            audioClass = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
            atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
            inputClass = lilv_new_uri (world, LILV_URI_INPUT_PORT);
            sequenceUrid = mapUri (this, LV2_ATOM__Sequence);
            chunkUrid = mapUri (this, LV2_ATOM__Chunk);
        }

        static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
        {
            auto& ids = static_cast<PeerHost*> (handle)->urids;
            // Ids count up from 1, since LV2 reserves 0 for a failed mapping. A known URI keeps
            // its first id, because emplace leaves existing entries alone.
            const auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
            return it->second;
        }

        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
        LilvNode* audioClass = nullptr;
        LilvNode* atomClass = nullptr;
        LilvNode* inputClass = nullptr;
        std::map<std::string, LV2_URID> urids;
        std::map<std::string, uint32_t> portIndex;
        LV2_URID sequenceUrid = 0, chunkUrid = 0;
    };

}
