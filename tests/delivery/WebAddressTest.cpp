// The web address: base address followed directly by the captured texts of
// the data parameters.
#include <gtest/gtest.h>

#include "support/QtPrint.h"

#include "delivery/WebAddress.h"

namespace {

// The parameter kinds whose values go into the address. They are matched by text, so they must
// equal the entries of a stored list.
const QString kScan = QStringLiteral("拍摄条码");
const QString kFixed = QStringLiteral("固定数据");
const QString kManual = QStringLiteral("手动数据");

TEST(WebAddress, AppendsDataValuesInListOrderWithoutSeparators)
{
    struct Case {
        const char* name;
        QStringList parameters;
        QStringList values;
        QString expected;
    };
    // Values pair with parameters by position. A key parameter therefore holds a place with its
    // own name as value, and that value is skipped: x, TAB, ENTER, y gives "xy". Nothing is
    // escaped at this stage.
    const Case cases[] = {
        {"scan and manual", {kScan, kManual}, {"A1", "B 2"}, "http://h/s?q=A1B 2"},
        {"all three kinds", {kFixed, kScan, kManual}, {"f", "s", "m"}, "http://h/s?q=fsm"},
        {"key parameters add nothing", {kScan, "TAB", "ENTER", kManual}, {"x", "TAB", "ENTER", "y"}, "http://h/s?q=xy"},
        {"empty values", {kManual, kManual}, {"", ""}, "http://h/s?q="},
        {"no parameters", {}, {}, "http://h/s?q="},
        {"texts unchanged", {kManual}, {"a&b=c 条码%"}, "http://h/s?q=a&b=c 条码%"},
    };
    for (const auto& c : cases) {
        const auto built = webaddress::buildWebAddress(QStringLiteral("http://h/s?q="), c.parameters, c.values);
        ASSERT_TRUE(built.has_value()) << c.name;
        EXPECT_EQ(*built, c.expected) << c.name;
    }
}

TEST(WebAddress, RefusesValuesOutOfStepWithTheList)
{
    // Too few and too many values are both refused, because pairing by position would no longer
    // hold. The empty result differs from an address without values.
    EXPECT_FALSE(webaddress::buildWebAddress("http://h/", {kScan, kManual}, {"only one"}).has_value());
    EXPECT_FALSE(webaddress::buildWebAddress("http://h/", {kScan}, {"a", "b"}).has_value());
}

}  // namespace
