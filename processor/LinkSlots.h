#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

/** Modulation links as the processor holds them: the output of one band module moving
    one knob of another. At most 32 links; the list is kept in the song as the "LINKS"
    child of the state tree and published to the audio thread through 32 lock-free
    slots. What changes the list on the user's request (the editing model) lives with
    the editor and works through LinkSet. */
namespace links
{
    constexpr int maxLinks = 32;
    constexpr int numSourceKinds = 13;
    constexpr int numTargetKinds = 39;
    constexpr int numBands = 100;
    constexpr int noModule = 1000;

    /** One link: source kind and band, target kind and band, amount. A band of -1 means
        the end is not bound to a band. */
    struct Link
    {
        std::int32_t out = 0;
        std::int32_t sb = -1;
        std::int32_t in = 0;
        std::int32_t db = -1;
        float amt = 0.5f;

        Link() = default;
        Link (int outKind, int sourceBand, int inKind, int targetBand, float amount) noexcept
            : out (outKind), sb (sourceBand), in (inKind), db (targetBand), amt (amount) {}
    };

    /** Two links are the same link when their ends match; the amount does not count. */
    inline bool isSameLink (const Link& a, const Link& b) noexcept
    {
        return a.out == b.out && a.sb == b.sb && a.in == b.in && a.db == b.db;
    }

    // --- The vocabulary: source and target kinds --------------------------------------
    const char* linkSourceName (int out) noexcept;          // "" outside 0..12
    const char* linkSourceMeaning (int out) noexcept;
    bool isBandBoundSource (int out) noexcept;
    int linkSourceModule (int out) noexcept;                // noModule outside 0..12

    const char* linkTargetName (int in) noexcept;           // "" outside 0..38
    const char* modTargetParamId (int in) noexcept;         // "" for 24..26 and outside 0..38
    bool isPerBandModTarget (int in) noexcept;
    bool isTargetBandModTarget (int in) noexcept;           // 24..26: act on the "tgt_band" band
    bool isUnusedModTarget (int in) noexcept;               // no parameter of its own
    int linkTargetModule (int in) noexcept;                 // noModule outside 0..38

    /** Kinds in range and band fields that fit them. */
    bool linkFitsKinds (const Link& link) noexcept;

    /** True when adding link to list would close a loop of modules. */
    bool linkWouldLoop (const std::vector<Link>& list, const Link& link);

    /** The slot key of a link (without its amount): bit 31 set, then out, in, sb, db. */
    std::uint32_t encodeSlotKey (const Link& link) noexcept;

    /** The ends of a slot key; false for an empty key or one that is not a valid link. */
    bool decodeSlotKey (std::uint32_t key, Link& link) noexcept;

    /** One published link. A changing slot is emptied, given its amount, then its key. */
    struct LinkSlot
    {
        std::atomic<std::uint32_t> key { 0 };
        std::atomic<float> amount { 0.0f };
    };

    using LinkSlots = std::array<LinkSlot, maxLinks>;

    /** The audio thread's copy of the links of one block. */
    struct DecodedLinks
    {
        std::array<Link, maxLinks> links {};
        int count = 0;
    };

    /** Reads the published slots into out, skipping empty and invalid ones; audio
        thread, no allocation. Returns the count. */
    int decodeLinkSlots (const LinkSlots& slots, DecodedLinks& out) noexcept;

    class LinkModel;

    /** The processor's links: the list (message thread), the slots and flags it is
        published through, and the audio thread's decoded copy. Everything but
        decodeLinkSlots runs on the message thread; only the editing model (LinkModel)
        changes the list between loads. */
    class LinkSet
    {
    public:
        /** state is the processor's state tree; it must outlive the set. */
        explicit LinkSet (juce::ValueTree& state);

        /** Rebuilds the list from the "LINKS" child, dropping what does not validate. A
            host may load a song on a thread of its own: the list is rebuilt under the
            list's lock, so an editor reading it meanwhile (copyLinkList) sees the old
            list or the new one, never a list half rebuilt. */
        void loadLinksFromState();

        /** Publishes the list to the slots and flags and rewrites the "LINKS" child. A
            state without that child gets none while the list is empty, so that a song
            without links saves again as the very bytes it was loaded from. */
        void commitLinks();

        /** The list as it stands, copied under the list's lock: safe to read while a host
            thread loads a song. */
        std::vector<Link> copyLinkList() const;

        /** Audio thread: rebuilds audioLinks from the slots. */
        void decodeLinkSlots() noexcept { links::decodeLinkSlots (linkSlots, audioLinks); }

        /** The list in place: message thread, while no load can run. */
        const std::vector<Link>& getLinkList() const noexcept { return linkList; }

        // Published for the audio thread.
        LinkSlots linkSlots;
        std::array<std::atomic<bool>, numBands> lfoLinkSource {}, lfoDepthLinkTarget {}, sideChainLinkSource {};
        std::atomic<bool> phaseLinkSource { false }, harmonicsLinkSource { false }, targetKnobLinked { false };

        // Audio thread only.
        DecodedLinks audioLinks;

    private:
        friend class LinkModel;

        /** Publishes the list; the caller holds listLock. */
        void commitLocked();

        juce::ValueTree& stateTree;
        std::vector<Link> linkList;
        // Guards the list and its "LINKS" child between the message thread and a host's
        // loading thread; never taken on the audio thread.
        mutable std::mutex listLock;

        JUCE_DECLARE_NON_COPYABLE (LinkSet)
    };
}
