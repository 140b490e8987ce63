/*
 * Loads a plug-in module, drives it through its life cycle and passes audio through it. open()
 * does the whole start-up and must return an empty string before any audio call, because the
 * private process() uses the processor pointer unchecked. After that, set() collects values by
 * parameter title, apply() sends them with one block, and the public process() runs blocks with
 * nothing to change. Both block calls meet in the private process(), which lends the plug-in
 * change lists owned by the ThinVst3 object. The destructor takes down however much open() managed
 * to build.
 */
#pragma once

// A VST3 host of the least a host can be: the bundle's module opened by hand, its
// factory asked for the audio component and its controller, the two connected, stereo
// float buses set up, and process() called with plain buffers. No parameter or event
// work is done per block beyond handing the plug-in empty change lists, so a timed loop
// of process() calls is the plug-in's own cost. Parameter values go in through one
// untimed block (apply()).

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace peer
{
    namespace thin
    {
        using namespace Steinberg;

        /** A COM object the host owns by value: reference counts are not used. */
        template<typename Interface>
        struct HostObject : Interface
        {
            // Answers for FUnknown and the one interface it stands in for. No reference is added
            // on success, since the object's life is that of the variable or member holding it; a
            // plug-in must not use the pointer after that.
            tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
            {
                if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
                {
                    *obj = static_cast<Interface*> (this);
                    return kResultOk;
                }
                *obj = nullptr;
                return kNoInterface;
            }
            uint32 PLUGIN_API addRef() override { return 1; }
            uint32 PLUGIN_API release() override { return 1; }
        };

        /** One parameter's single point at the block's start. */
        struct ValueQueue final : HostObject<Vst::IParamValueQueue>
        {
            Vst::ParamID id = 0;
            Vst::ParamValue value = 0.0;

            Vst::ParamID PLUGIN_API getParameterId() override { return id; }
            int32 PLUGIN_API getPointCount() override { return 1; }
            tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& v) override
            {
                if (index != 0)
                    return kResultFalse;
                // Offset 0 makes the value hold from the first sample of the block. A request for
                // any other index leaves both output arguments untouched.
                sampleOffset = 0;
                v = value;
                return kResultTrue;
            }
            // Refuses points from the plug-in, so the queue always holds exactly its one value.
            tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }
        };

        /** A list of changes; the plug-in's own changes (output) are counted and dropped. */
        struct Changes final : HostObject<Vst::IParameterChanges>
        {
            // getParameterData() hands out addresses of these elements, so the vector must not
            // grow or be cleared while a process() call is running.
            std::vector<ValueQueue> queues;
            // Handed out for each output change, whichever parameter it is for; the next
            // addParameterData() call overwrites its id.
            ValueQueue scratch;
            int dropped = 0;

            int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
            Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
            {
                // An index outside the list gives null: with two queues, 0 and 1 are valid, -1 and
                // 2 are not.
                return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
            }
            Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
            {
                // Counts calls, not points: a plug-in that asks for one queue and then tries to
                // add five points to it raises this by one. The queues vector is left alone, so
                // the list still reports no parameters afterwards.
                ++dropped;
                index = 0;
                scratch.id = id;
                return &scratch;
            }
        };

        // Turns a UTF-16 title into the plain string used as a lookup key. It stops at the
        // terminator or after 128 units, and each unit from 128 up becomes one '?', so a title
        // "µs" has to be asked for as "?s".
        inline std::string narrow (const Vst::String128 text)
        {
            std::string s;
            for (int i = 0; i < 128 && text[i] != 0; ++i)
                s.push_back (text[i] < 128 ? (char) text[i] : '?');
            return s;
        }

        // Asks an object for another of its interfaces; null when the object is null or does not
        // offer it. By COM rules a successful query adds a reference, so the caller owes a
        // release() for the result besides the one for the original object.
        template<typename T>
        T* query (FUnknown* from)
        {
            void* p = nullptr;
            return from != nullptr && from->queryInterface (T::iid, &p) == kResultOk ? static_cast<T*> (p) : nullptr;
        }
    }

    class ThinVst3
    {
    public:
        ThinVst3() = default;
        // The destructor releases raw interface pointers, so a copy would release the same
        // references a second time.
        ThinVst3 (const ThinVst3&) = delete;
        ThinVst3& operator= (const ThinVst3&) = delete;

        // Undoes open() in reverse: processing stops before the component is deactivated, and the
        // two halves are disconnected before either is terminated. Each null check covers an
        // open() that returned early, where the later pointers were never filled in.
        ~ThinVst3()
        {
            using namespace thin;
            if (processor != nullptr)
            {
                processor->setProcessing (false);
                processor->release();
            }
            if (component != nullptr)
                component->setActive (false);
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            if (componentPoint != nullptr)
                componentPoint->release();
            if (controllerPoint != nullptr)
                controllerPoint->release();
            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
            if (factory != nullptr)
                factory->release();
            // The module stays loaded: its library keeps threads of its own running until
            // the program ends, and each further instance of the bundle shares it.
        }

        /** Opens bundle/Contents/x86_64-linux/<name>.so and readies a stereo float processor.
            Returns an empty string, or what went wrong. */
        std::string open (const std::string& bundle, double sampleRate, int maxBlock)
        {
            using namespace thin;
            // The library is named after the bundle folder: "/p/Foo.vst3/" loses its trailing
            // slash, then its path, then its extension, giving "Foo". A name without a dot is kept
            // whole.
            std::string name = bundle;
            while (! name.empty() && name.back() == '/')
                name.pop_back();
            name = name.substr (name.find_last_of ('/') + 1);
            name = name.substr (0, name.find_last_of ('.'));
            const std::string binary = bundle + "/Contents/x86_64-linux/" + name + ".so";
            // Each bundle its own symbols: two builds of the same plug-in side by side.
            auto& loaded = loadedModules()[binary];
            // A null entry means the library is not loaded yet, either because the path is new or
            // because dlopen failed earlier, in which case it is tried again. A later instance of
            // the same path skips both the load and ModuleEntry.
            if (loaded == nullptr)
            {
                loaded = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
                if (loaded == nullptr)
                    return std::string ("dlopen: ") + dlerror();
                // ModuleEntry is the VST3 entry call on Linux and takes the handle from dlopen. A
                // library that does not export it is accepted.
                if (auto enterModule = (bool (*) (void*)) dlsym (loaded, "ModuleEntry"))
                    if (! enterModule (loaded))
                        return "ModuleEntry failed";
            }
            void* module = loaded;
            auto getFactory = (IPluginFactory * (*) ()) dlsym (module, "GetPluginFactory");
            if (getFactory == nullptr || (factory = getFactory()) == nullptr)
                return "no GetPluginFactory";

            // Takes the first audio effect class that can be instantiated. Classes of other
            // categories, such as the controller's, are passed over, and a failed createInstance
            // moves on to the next class.
            for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
            {
                PClassInfo info {};
                if (factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
                    continue;
                void* p = nullptr;
                if (factory->createInstance (info.cid, Vst::IComponent::iid, &p) == kResultOk)
                    component = static_cast<Vst::IComponent*> (p);
            }
            if (component == nullptr)
                return "no audio component";
            // No host context is given, so a plug-in that insists on one ends here with an error.
            if (component->initialize (nullptr) != kResultOk)
                return "component initialize failed";
            processor = query<Vst::IAudioProcessor> (component);
            if (processor == nullptr)
                return "no IAudioProcessor";

            // The component names the class of its controller, which is then created from the same
            // factory as a separate object. Without one open() fails, as the parameter titles come
            // from the controller.
            TUID controllerId {};
            if (component->getControllerClassId (controllerId) == kResultOk)
            {
                void* p = nullptr;
                if (factory->createInstance (controllerId, Vst::IEditController::iid, &p) == kResultOk)
                    controller = static_cast<Vst::IEditController*> (p);
            }
            if (controller == nullptr)
                return "no edit controller";
            if (controller->initialize (nullptr) != kResultOk)
                return "controller initialize failed";
            // Connection points are optional: if either half lacks one, the two are left
            // unconnected and open() carries on.
            componentPoint = query<Vst::IConnectionPoint> (component);
            controllerPoint = query<Vst::IConnectionPoint> (controller);
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->connect (controllerPoint);
                controllerPoint->connect (componentPoint);
            }

            // VST3 wants the bus layout and the processing setup settled while the component is
            // inactive, so these calls come before setActive(true), and setProcessing(true) comes
            // last. maxBlock is the upper limit for numSamples in later blocks.
            Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
            processor->setBusArrangements (&stereo, 1, &stereo, 1);
            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlock, sampleRate };
            if (processor->setupProcessing (setup) != kResultOk)
                return "setupProcessing failed";
            if (component->setActive (true) != kResultOk)
                return "setActive failed";
            // The result is not a test of success: the SDK's own base class answers
            // kNotImplemented here.
            processor->setProcessing (true);

            if (controller != nullptr)
                for (int32 i = 0; i < controller->getParameterCount(); ++i)
                {
                    Vst::ParameterInfo info {};
                    // emplace() keeps the first entry, so when two parameters share a title only
                    // the earlier one can be reached by set().
                    if (controller->getParameterInfo (i, info) == kResultOk)
                        ids.emplace (narrow (info.title), info.id);
                }
            return {};
        }

        // Counts distinct titles, which is fewer than the plug-in's parameters when titles repeat.
        int parameterCount() const noexcept { return (int) ids.size(); }

        /** Queues a normalised value for the parameter of this title; false when none has it. */
        bool set (const std::string& title, double normalised)
        {
            const auto found = ids.find (title);
            if (found == ids.end())
                return false;
            thin::ValueQueue q;
            q.id = found->second;
            q.value = normalised;
            // The processor sees the value only at the next apply(), while the controller is told
            // at once. Setting the same title twice before apply() queues two entries, in call
            // order.
            pending.queues.push_back (q);
            if (controller != nullptr)
                controller->setParamNormalized (found->second, normalised);
            return true;
        }

        /** One block with the queued values (untimed), then the list is empty again. */
        void apply (float* const* in, float* const* out, int numSamples)
        {
            // The list must stay filled until the plug-in returns, as it reads the queues through
            // pointers; clearing comes after.
            process (in, out, numSamples, &pending);
            pending.queues.clear();
        }

        /** One block of stereo audio, with empty change lists. */
        void process (float* const* in, float* const* out, int numSamples) noexcept { process (in, out, numSamples, &none); }

        /** How many values the plug-in has reported back as changed by itself. */
        int reportedChanges() const noexcept { return outputs.dropped; }

    private:
        void process (float* const* in, float* const* out, int numSamples, thin::Changes* changes) noexcept
        {
            using namespace Steinberg;
            // The bus structures only point at the caller's channel arrays, so in and out must
            // each hold two valid channel pointers. The cast is there because the SDK's field type
            // is not const.
            Vst::AudioBusBuffers inBus {}, outBus {};
            inBus.numChannels = 2;
            inBus.channelBuffers32 = const_cast<Vst::Sample32**> (in);
            outBus.numChannels = 2;
            outBus.channelBuffers32 = const_cast<Vst::Sample32**> (out);
            // Zeroing leaves the event lists and the process context null, so the plug-in gets no
            // tempo or transport information.
            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = numSamples;
            data.numInputs = 1;
            data.numOutputs = 1;
            data.inputs = &inBus;
            data.outputs = &outBus;
            data.inputParameterChanges = changes;
            data.outputParameterChanges = &outputs;
            processor->process (data);
        }

        // One table for the whole program, keyed by library path, so all instances share it. It
        // has no lock: open() is to be called from one thread at a time.
        static std::map<std::string, void*>& loadedModules()
        {
            static std::map<std::string, void*> modules;
            return modules;
        }

        // Each of these holds a reference of its own once open() has reached it, and stays null
        // until then.
        Steinberg::IPluginFactory* factory = nullptr;
        Steinberg::Vst::IComponent* component = nullptr;
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        Steinberg::Vst::IEditController* controller = nullptr;
        Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
        Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
        std::map<std::string, Steinberg::Vst::ParamID> ids;
        // pending is filled by set() and emptied by apply(); none never receives a queue, which
        // keeps ordinary blocks free of changes; outputs takes what the plug-in reports in either
        // kind of block.
        thin::Changes pending, none, outputs;
    };
}
