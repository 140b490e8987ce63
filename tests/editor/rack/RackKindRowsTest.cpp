// The editor's row per rack kind against what the rest of the editor needs of a kind: a
// faceplate layout, parameters behind every suffix the row names, texts on the unit
// screen, and the browser offering what the rows offer. The table's shape (one row per
// kind, in order, every field given) is checked where it is compiled.

#include "RackTestSupport.h"

#include "dsp/rack/ModuleKinds.h"
#include "editor/rack/RackBrowser.h"
#include "editor/rack/RackFaceplateLayouts.h"
#include "editor/units/RackKindRows.h"
#include "editor/units/UnitKnobSets.h"
#include "editor/units/UnitTexts.h"

#include <set>

using racktest::Rig;

TEST (RackKindRows, EveryModuleKindHasALayoutParametersAndTexts)
{
    Rig rig;
    const auto hasParam
        = [&] (const char* suffix) { return rig.processor->parameters.getParameter (bayParamId (0, suffix)) != nullptr; };
    for (int kind = ModuleKind::compressor; kind <= lastModuleKind; ++kind)
    {
        const auto& row = rackkinds::row (kind);
        SCOPED_TRACE (moduleKindChoiceText (kind));
        EXPECT_EQ ((int) row.kind, kind);
        EXPECT_TRUE (faceplate::layoutOf (kind).defined);
        EXPECT_FALSE (unittexts::title (kind).trim().isEmpty());
        if (row.faceplate.modelSuffix != nullptr)
        {
            EXPECT_TRUE (hasParam (row.faceplate.modelSuffix)) << row.faceplate.modelSuffix;
        }
        for (auto* suffix : row.knobs.suffix)
            if (suffix != nullptr)
            {
                EXPECT_TRUE (hasParam (suffix)) << suffix;
            }
        EXPECT_EQ (unitknobs::hasCompressorLayout (kind), row.unit.layout == rackkinds::UnitLayout::compressor);
    }
}

TEST (RackKindRows, TheBrowserOffersEachOfferedKindOnceInItsPlace)
{
    const auto& offered = RackBrowser::offeredKinds();
    std::set<int> seen;
    for (size_t i = 0; i < offered.size(); ++i)
    {
        const int kind = offered[i];
        EXPECT_TRUE (seen.insert (kind).second) << kind;
        EXPECT_EQ (rackkinds::row (kind).browser.place, (int) i + 1) << kind;
        EXPECT_TRUE (faceplate::layoutOf (kind).defined) << kind;
    }
    int withPlace = 0;
    for (int kind = 0; kind < moduleKindCount; ++kind)
        withPlace += rackkinds::row (kind).browser.place > 0 ? 1 : 0;
    EXPECT_EQ ((int) offered.size(), withPlace);
    EXPECT_EQ (seen.count (ModuleKind::empty), 0u);
}

TEST (RackKindRows, AnythingOutsideTheKindsReadsTheEmptyBaysRow)
{
    for (int kind : { -1, moduleKindCount, moduleKindCount + 7 })
    {
        EXPECT_EQ (rackkinds::row (kind).kind, ModuleKind::empty) << kind;
        EXPECT_FALSE (faceplate::layoutOf (kind).defined) << kind;
        EXPECT_FALSE (unitknobs::hasCompressorLayout (kind)) << kind;
    }
    // A faceplate asked for a kind past the last shows the last kind, not another one.
    Rig rig;
    EXPECT_EQ (rig.faceplate (moduleKindCount)->kind, lastModuleKind);
}
