#pragma once

// A main window on a 1024 × 768 screen, with scripted dialogs, reading and writing its
// PARAMS.TXT in a scratch folder. Modal showing is replaced by a script of results.

#include <gtest/gtest.h>

#include <QDialog>

#include <deque>
#include <filesystem>
#include <memory>

#include "../TestHelpers.h"
#include "platform/Dialogs.h"
#include "platform/Screen.h"
#include "ui/app/MainWindow.h"

namespace pw::test {

class MainWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.SetSize(1024, 768);
        Create();
    }
    void TearDown() override { window.reset(); }

    // (Re)creates the main window; the old one is destroyed first, which saves.
    void Create() {
        window.reset();
        window = std::make_unique<MainWindow>(dialogs, screen, ParamsPath());
        window->SetModalRunner([this](QDialog& d) {
            modalShows.push_back(&d);
            if (onModal)
                onModal(d);
            if (modalResults.empty())
                return static_cast<int>(QDialog::Accepted);
            const int r = modalResults.front();
            modalResults.pop_front();
            return r;
        });
    }

    std::filesystem::path ParamsPath() const {
        return std::filesystem::path(dir.File("PARAMS.TXT").toStdString());
    }

    ScratchDir dir;
    ScriptedDialogs dialogs;
    Screen screen;
    std::unique_ptr<MainWindow> window;
    std::deque<int> modalResults;
    std::vector<QDialog*> modalShows;
    std::function<void(QDialog&)> onModal;
};

}  // namespace pw::test
