#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <sstream>

#include "cli/JsonOutput.h"

namespace pw::cli {
namespace {

// A figure that is not a number must reach a JSON reader as null: "nan" is not JSON.
TEST(JsonOutput, NonFiniteFiguresBecomeNull) {
    Json j;
    j["nan"] = FiniteOrNull(std::numeric_limits<double>::quiet_NaN());
    j["inf"] = FiniteOrNull(-std::numeric_limits<double>::infinity());
    j["none"] = FiniteOrNull(std::optional<double>{});
    j["value"] = FiniteOrNull(std::optional<double>{2.5e-3});
    std::ostringstream out;
    WriteJson(out, j);
    const Json back = Json::parse(out.str());
    EXPECT_TRUE(back["nan"].is_null());
    EXPECT_TRUE(back["inf"].is_null());
    EXPECT_TRUE(back["none"].is_null());
    EXPECT_DOUBLE_EQ(back["value"].get<double>(), 2.5e-3);
    EXPECT_EQ(out.str().back(), '\n');
    // Keys keep the order the command wrote them in; a null has its reason right after it,
    // and a reason the command gave is kept.
    EXPECT_EQ(back.begin().key(), "nan");
    EXPECT_EQ(std::next(back.begin()).key(), "nan_reason");
    EXPECT_FALSE(back.contains("value_reason"));
    Json given;
    SetFigure(given, "lock_time_s", std::numeric_limits<double>::quiet_NaN(), "not locked");
    std::ostringstream out2;
    WriteJson(out2, given);
    EXPECT_EQ(Json::parse(out2.str())["lock_time_s_reason"], "not locked");
    EXPECT_EQ(Json::parse(out2.str()).size(), 2u);
}

TEST(JsonOutput, StrayBytesInTextsDoNotAbort) {
    Json j;
    j["text"] = std::string("R1 \xff kOhm");
    std::ostringstream out;
    EXPECT_NO_THROW(WriteJson(out, j));
    EXPECT_TRUE(Json::accept(out.str()));
    // The stray byte reads as U+FFFD, the rest of the text is kept.
    EXPECT_EQ(Json::parse(out.str())["text"].get<std::string>(), "R1 \xef\xbf\xbd kOhm");
}

}  // namespace
}  // namespace pw::cli
