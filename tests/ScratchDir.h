#pragma once

// Runs a test inside a fresh temporary directory (PARAMS.TXT is read and written in the
// working directory, data files are looked up there first) and returns to the previous one
// afterwards. The user's configuration folder (the window settings) is a folder "config" in it
// for as long, so that no test reads or writes the real one or another test's. Shared by the
// paint and the UI tests.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace pw::test {

class ScratchDir {
  public:
    ScratchDir()
        : previous_(QDir::currentPath()),
          hadConfigHome_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          previousConfigHome_(qgetenv("XDG_CONFIG_HOME")) {
        EXPECT_TRUE(dir_.isValid());
        QDir::setCurrent(dir_.path());
        qputenv("XDG_CONFIG_HOME", ConfigHome().toLocal8Bit());
    }
    ~ScratchDir() {
        QDir::setCurrent(previous_);
        if (hadConfigHome_)
            qputenv("XDG_CONFIG_HOME", previousConfigHome_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    QString Path() const { return dir_.path(); }
    QString File(const QString& name) const { return dir_.filePath(name); }
    // The user's configuration folder while the test runs.
    QString ConfigHome() const { return dir_.filePath(QStringLiteral("config")); }

  private:
    QString previous_;
    bool hadConfigHome_;
    QByteArray previousConfigHome_;
    QTemporaryDir dir_;
};

}  // namespace pw::test
