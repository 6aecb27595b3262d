#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "platform/memory_status.h"
#include "platform/program_launcher.h"

namespace {

TEST(MemoryStatus, TotalIsTheSystemsInBytes) {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    ASSERT_TRUE(meminfo.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch total =
        QRegularExpression(QStringLiteral("MemTotal:\\s+(\\d+) kB"))
            .match(QString::fromLatin1(meminfo.readAll()));
    ASSERT_TRUE(total.hasMatch());

    platform::MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    platform::current<platform::MemoryStatus>().GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwTotalPhys / 1024, total.captured(1).toULongLong());
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}

TEST(ProgramLauncher, StartsAProgramByItsPath) {
    QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("ran"));
    const QString script = folder.filePath(QStringLiteral("tool"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho \"$#\" > '" + marker.toLocal8Bit() + "'\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(platform::current<platform::ProgramLauncher>().start(script));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marker).size() > 0; }, 5000));
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll(), QByteArray("0\n")) << "no arguments";
}

TEST(ProgramLauncher, ReportsWhatCannotStart) {
    QTemporaryDir folder;
    platform::ProgramLauncher& launcher = platform::current<platform::ProgramLauncher>();
    EXPECT_FALSE(launcher.start(QString()));
    EXPECT_FALSE(launcher.start(folder.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(launcher.start(folder.path())) << "a folder";
    EXPECT_FALSE(launcher.start(QStringLiteral("/bin/true --version")))
        << "the whole text is the path";
}

}  // namespace
