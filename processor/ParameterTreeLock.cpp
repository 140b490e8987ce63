#include "processor/ParameterTreeLock.h"

// JUCE keeps the tree state's lock private and offers no way to hold it across more than
// one of its own calls. An explicit instantiation may name a private member (access is
// not checked there): the pointer to it is taken at compile time, here and nowhere else.
namespace
{
    using TreeLockMember = juce::CriticalSection juce::AudioProcessorValueTreeState::*;

    TreeLockMember treeLockMember() noexcept;

    template <TreeLockMember member>
    struct TreeLockAccess
    {
        friend TreeLockMember treeLockMember() noexcept { return member; }
    };

    template struct TreeLockAccess<&juce::AudioProcessorValueTreeState::valueTreeChanging>;
}

juce::CriticalSection& parameterTreeLock (juce::AudioProcessorValueTreeState& tree) noexcept
{
    return tree.*treeLockMember();
}
