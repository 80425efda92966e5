#pragma once

// Runs a test inside a fresh temporary directory (PARAMS.TXT is read and written in the
// working directory, data files are looked up there first) and returns to the previous one
// afterwards. Shared by the paint and the UI tests.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace pw::test {

class ScratchDir {
  public:
    ScratchDir() : previous_(QDir::currentPath()) {
        EXPECT_TRUE(dir_.isValid());
        QDir::setCurrent(dir_.path());
    }
    ~ScratchDir() { QDir::setCurrent(previous_); }
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }

  private:
    QString previous_;
    QTemporaryDir dir_;
};

}  // namespace pw::test
