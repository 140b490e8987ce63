#pragma once

#ifndef TAVI_EDITION
 #define TAVI_EDITION 1
#endif

namespace juce { class String; }

/** The editions by name. */
namespace Edition
{
    enum : int
    {
        homePage = 0,    // equaliser and rack behind a home page
        equaliser = 1,   // the equaliser product
        rack = 2         // the rack product
    };
}

/** The build-time edition: 0 equaliser and rack behind a home page, 1 the equaliser
    product, 2 the rack product. Fixed for the whole process, except under a test's
    ScopedEditionOverride, and except that the environment variable TAVI_TEST_EDITION
    ("0", "1" or "2"), read once, stands in for the build's edition (the end-to-end tests
    run the real programs of every edition from one build). */
int getEdition() noexcept;

/** The edition the TAVI_TEST_EDITION text names, or buildEdition for anything else. */
int editionFromEnvironment (const juce::String& value, int buildEdition) noexcept;

/** Makes getEdition() answer another edition for its lifetime, so that tests can build
    the processor and the editor of every edition from one build (the build setting
    stays). Message thread; not for nesting across threads. */
struct ScopedEditionOverride
{
    explicit ScopedEditionOverride (int edition) noexcept;
    ~ScopedEditionOverride();

    ScopedEditionOverride (const ScopedEditionOverride&) = delete;
    ScopedEditionOverride& operator= (const ScopedEditionOverride&) = delete;

private:
    int previous;
};
