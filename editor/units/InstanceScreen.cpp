#include "editor/units/InstanceScreen.h"

#include "processor/ProcessorServices.h"
#include "processor/TAVIAudioProcessor.h"

void InstanceScreen::showSlot (int bay)
{
    shownBay = bay >= 0 && bay < 8 ? bay : -1;
    openedKind = shownBay >= 0 ? getBayKind (processor, shownBay) : 0;
}
