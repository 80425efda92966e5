/*
 * Copies the text sections into the report and draws the two pictures, the schematic from the
 * built parts and the Bode plot from the designed ones.
 */
#include "paint/ChargePumpReport.h"

#include "paint/ChargePumpPicture.h"

namespace pw {

void FillChargePumpReport(const ChargePumpReportText& text, const ChargePumpSettings& s,
                          std::vector<std::string> components, DesignReportContent& content,
                          std::vector<std::string>& pictureErrors) {
    content.configuration = text.configuration;
    content.design = text.design;
    content.components = std::move(components);
    std::string error;
    content.schematic = ChargePumpSchematicPicture(text.built, error);
    if (!error.empty())
        pictureErrors.push_back(error);
    // A successful picture leaves `error` alone, so without this a schematic failure would be
    // listed twice.
    error.clear();
    content.bode = ChargePumpBodePicture(text.designed, s, {}, error);
    if (!error.empty())
        pictureErrors.push_back(error);
}

}  // namespace pw
