#pragma once

/** Asks the process-wide minimum-phase kernel cache for every kernel the tone engines may
    switch to with "Rack Zero Delay" on, so that none is built on the audio thread. The
    first call builds them (allocates, takes the cache's lock); later calls return at
    once. Message thread: prepareToPlay. */
void prepareToneKernels();
