/*
 * Tests KestObject, which supplies IUnknown and reference counting for the interfaces in its
 * template list. TwoFaced offers two of them with stub methods, and its destructor bumps
 * g_destroyed. The test queries across both faces and through IUnknown, and checks the error
 * results. It also checks that the object is deleted only once the last holder lets go.
 */
#include <gtest/gtest.h>

#include "Kest/Runtime/IKestCubeLUT.h"
#include "Kest/Runtime/IKestFreeze.h"
#include "Kest/Runtime/KestComPtr.h"
#include "Kest/Runtime/KestObject.h"

namespace {

int g_destroyed = 0;

class TwoFaced final : public KestObject<IKestFreeze, IKestCubeLUT> {
  public:
    ~TwoFaced() override { ++g_destroyed; }
    HRESULT GetLength(int32_t*) override { return S_OK; }
    HRESULT SetLength(int32_t) override { return S_OK; }
    HRESULT GetPosition(int32_t*) override { return S_OK; }
    HRESULT GetType(int32_t*) override { return S_OK; }
    HRESULT SetType(int32_t) override { return S_OK; }
    HRESULT GetEnable(bool*) override { return S_OK; }
    HRESULT SetEnable(bool) override { return S_OK; }
    HRESULT SetLUT(const wchar_t*, const wchar_t*) override { return S_OK; }
    HRESULT GetAlias(BSTR*) override { return S_OK; }
};

}  // namespace

TEST(KestObject, AnswersListedInterfacesAndDiesWithItsLastReference) {
    g_destroyed = 0;
    {
        auto freeze = KestComPtr<IKestFreeze>::adopt(new TwoFaced);
        auto lut = freeze.queryInterface<IKestCubeLUT>();
        auto unknown = lut.queryInterface<IUnknown>();
        ASSERT_TRUE(lut);
        ASSERT_TRUE(unknown);
        // A query back from IUnknown gives the same IKestFreeze pointer that adopt wrapped.
        EXPECT_EQ(unknown.queryInterface<IKestFreeze>().get(), freeze.get());
        // A non-null start value proves the failing query writes null into the out pointer.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(freeze->QueryInterface(IID_IKestPlayer, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(freeze->QueryInterface(IID_IKestFreeze, nullptr), E_POINTER);
        freeze.reset();
        lut.reset();
        // `unknown` still holds a reference, so nothing has been destroyed until the scope ends.
        EXPECT_EQ(g_destroyed, 0);
    }
    EXPECT_EQ(g_destroyed, 1);
}
