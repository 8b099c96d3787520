#pragma once

#include "Kest/Runtime/IKestFactory.h"
#include "Kest/Runtime/KestComPtr.h"

// The process-wide engine factory.
class KestCommonObjectFactory {
  public:
    // A further reference to the engine factory, or an empty holder when the engine gives
    // none. The first successful call obtains the factory (KestCommon::GetFactory, null name)
    // and keeps one reference until the process exits; concurrent first calls obtain it once.
    // After an empty answer the next call asks the engine again. Any thread (the main thread
    // and the import queue call it).
    static KestComPtr<IKestFactory> getSiglentonFactory();

    // Tests: gives the kept factory back, so that the next call asks the engine again.
    static void resetForTesting();
};
