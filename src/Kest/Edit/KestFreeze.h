#pragma once

// One freeze of a KestMarkBook (IKestFreeze); values, detaching and threads as KestBookEntry.

#include "Kest/Edit/KestBookEntry.h"
#include "Kest/Runtime/IKestFreeze.h"

namespace kest {

class KestFreeze final : public KestBookEntry<IKestFreeze, KestFreezeValues, &KestTimeMap::freeze> {
  public:
    using KestBookEntry::KestBookEntry;

    HRESULT GetLength(int32_t* frames) override;
    HRESULT SetLength(int32_t frames) override;
    HRESULT GetPosition(int32_t* sourceFrame) override;
    HRESULT GetType(int32_t* type) override;
    HRESULT SetType(int32_t type) override;
};

}  // namespace kest
