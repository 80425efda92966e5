// The charge-pump loop's pictures: its Bode data in the Bode picture's shape, on the axes every
// loop's plot takes, and its ladder drawing with the parts' values.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/chargepump/ChargePumpDesign.h"
#include "core/chargepump/ChargePumpFile.h"
#include "paint/Canvas.h"
#include "paint/ChargePumpPicture.h"

namespace pw {
namespace {

// Takes the default record's settings and changes the order alone, so runs for different orders
// start from the same remaining values.
ChargePumpSettings WorkedSettings(int order) {
    ChargePumpSettings s = DefaultChargePumpRecord().settings;
    s.order = order;
    return s;
}

ChargePumpDesign WorkedDesign(int order) {
    return DesignChargePump(WorkedSettings(order));
}

// The parameter is the loop's order, from which each test builds its own design.
class ChargePumpPictureOrder : public ::testing::TestWithParam<int> {};

TEST_P(ChargePumpPictureOrder, BodeDataKeepsThePointsAndItsAxesHoldEveryEnd) {
    const ChargePumpDesign d = WorkedDesign(GetParam());
    // Stops here with the design's own message, since everything below is computed from its parts.
    ASSERT_TRUE(d.ok) << d.error;
    const ChargePumpSettings s = WorkedSettings(GetParam());
    // From 10 to 1e6 is a factor of 1e5, hence the 5 decades expected below.
    const ChargePumpBodeRange range{10.0, 1.0e6, 20};
    const ChargePumpBode b = ChargePumpBodeOf(d.parts, s, range);
    ASSERT_TRUE(b.ok) << b.error;
    const auto data = ChargePumpBodeData(b, range.pointsPerDecade);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->NumPoints, b.logFreq.size());
    EXPECT_EQ(data->NumDecades, 5);
    EXPECT_FLOAT_EQ(data->DecadeStart, 10.0f);
    EXPECT_FLOAT_EQ(data->DecadeEnd, 1.0e6f);
    // The points step by the factor the plot steps its frequencies with.
    EXPECT_NEAR(std::pow(10.0f, data->BodeLogFreq[1]) / std::pow(10.0f, data->BodeLogFreq[0]),
                data->FreqFactor, 1e-5);
    // The source values are doubles and the plot's are floats, so they are compared after
    // narrowing.
    for (std::size_t k = 0; k < b.logFreq.size(); ++k)
        EXPECT_FLOAT_EQ(data->BodeOpenDb[k], static_cast<float>(b.openDb[k]));
    // Both ends of both curves lie within the axes, which stand on decades and 90-degree steps.
    const std::size_t e = b.logFreq.size() - 1;
    // Only the first and last samples are held to the axes here, not a peak between them.
    for (double db : {b.openDb[0], b.openDb[e], b.closedDb[0], b.closedDb[e]}) {
        EXPECT_LE(db, data->DbTop);
        EXPECT_GE(db, data->DbBottom);
    }
    for (double deg :
         {b.openPhaseDeg[0], b.openPhaseDeg[e], b.closedPhaseDeg[0], b.closedPhaseDeg[e]}) {
        // The small slack lets a phase that sits on a limit differ from it by rounding.
        EXPECT_LE(deg, data->PhaseTop + 1e-3);
        EXPECT_GE(deg, data->PhaseBottom - 1e-3);
    }
    // A remainder of zero means a whole multiple: 40 passes, 45 would leave 5. A negative multiple
    // such as -180 gives -0.0, which still equals 0.0.
    EXPECT_EQ(std::fmod(data->DbTop, 10.0f), 0.0f);
    EXPECT_EQ(std::fmod(data->PhaseBottom, 90.0f), 0.0f);
}

TEST_P(ChargePumpPictureOrder, PicturesDrawTheirOrdersLadderAndTheBodePlot) {
    const ChargePumpDesign d = WorkedDesign(GetParam());
    ASSERT_TRUE(d.ok);
    std::string error;
    const auto schematic = ChargePumpSchematicPicture(d.parts, error);
    ASSERT_TRUE(schematic) << error;
    const auto bode = ChargePumpBodePicture(d.parts, WorkedSettings(GetParam()), {}, error);
    ASSERT_TRUE(bode) << error;
    // The pointers reach into the two results above, which live until the test ends.
    for (const Picture* p : {&*schematic, &*bode}) {
        QImage image(p->size, QImage::Format_RGB32);
        // A new QImage's pixels are uninitialised, so without the fill the ink count would mean
        // nothing.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            Canvas canvas(painter);
            p->paint(canvas);
        }
        int ink = 0;
        // Looks at every second pixel both ways, about a quarter of the image, so the 500 below
        // counts sampled pixels only.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                ink += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        EXPECT_GT(ink, 500);
    }
    EXPECT_EQ(ChargePumpDrawingFile(GetParam()),
              "ChargePump" + std::to_string(GetParam()) + ".wmf");
}

// The last argument names the cases Order2, Order3 and Order4 instead of by index.
INSTANTIATE_TEST_SUITE_P(ChargePumpPicture, ChargePumpPictureOrder, ::testing::Values(2, 3, 4),
                         [](const auto& info) { return "Order" + std::to_string(info.param); });

}  // namespace
}  // namespace pw
