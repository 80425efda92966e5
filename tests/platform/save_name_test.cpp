// The save dialog's answer: a name typed without an extension takes that of the chosen type.

#include <gtest/gtest.h>

#include "platform/Dialogs.h"

namespace pw::test {
namespace {

TEST(WithChosenExtension, AddsTheChosenTypesExtensionOnlyWhereTheNameHasNone) {
    struct Case {
        const char* name;
        const char* filter;
        const char* result;
    };
    const Case cases[] = {
        {"/tmp/plot", "PNG image (*.png)", "/tmp/plot.png"},
        {"/tmp/plot", "CSV data (*.csv)", "/tmp/plot.csv"},
        {"/tmp/plot.svg", "PNG image (*.png)", "/tmp/plot.svg"},  // the typed one wins
        {"/tmp/plot.jpg", "PNG image (*.png)", "/tmp/plot.jpg"},  // refused later, not renamed
        {"/tmp/a.b/plot", "PDF document (*.pdf)", "/tmp/a.b/plot.pdf"},
        {"/tmp/plot", "", "/tmp/plot"},
        {"", "PNG image (*.png)", ""},  // cancelled stays cancelled
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithChosenExtension(c.name, c.filter), QString::fromLatin1(c.result)) << c.name;
}

}  // namespace
}  // namespace pw::test
