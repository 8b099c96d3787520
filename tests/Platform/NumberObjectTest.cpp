// Numbers read back as QVariants of any numeric type.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/NumberObject.h"

// Every numeric QVariant, bool included, gives an integer by truncating toward zero, so -2.9 gives
// -2 and 3.99f gives 3. NaN, infinity, a numeric string and an invalid variant give none.
TEST(NumberObject, IntegersOfEveryKindOfNumberAndNothingElse) {
    struct Case {
        QVariant value;
        std::optional<int64_t> integer;
    };
    const Case cases[] = {
        {QVariant(true), 1},
        {QVariant(short(-3)), -3},
        {QVariant(42), 42},
        {QVariant(qulonglong(7)), 7},
        {QVariant(-2.9), -2},  // truncated toward zero
        {QVariant(3.99f), 3},
        {QVariant(1e300), int64_t(9.0e18)},
        {QVariant(std::nan("")), std::nullopt},
        {QVariant(std::numeric_limits<double>::infinity()), std::nullopt},
        {QVariant(QStringLiteral("5")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        // typeName() is null for an invalid QVariant, so the trace needs a fallback label.
        SCOPED_TRACE(c.value.typeName() ? c.value.typeName() : "invalid");
        EXPECT_EQ(integerOfNumberObject(c.value), c.integer);
        // NaN and infinity still count as numbers even though they have no integer; only the
        // string and the invalid variant do not.
        EXPECT_EQ(isNumberObject(c.value),
                  c.value.typeId() != QMetaType::QString && c.value.isValid());
    }
}
