// The link job against our real tape64: a version 0 entry is converted by the
// tool itself and its converted data end up in the linked image.
#include "link_job.h"

#include "playlist.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace c64::drunvik {
namespace {

struct QuietProgress : LinkProgress {
    void begin() override {}
    void setMaximum(std::uint64_t) override {}
    void advance(std::uint64_t) override {}
    void refresh() override {}
    void end() override {}
};

QByteArray header(int version, std::uint32_t length) {
    QByteArray h("C64-TAPE-RAW");
    h += static_cast<char>(version);
    h += QByteArray(3, '\0');
    for (int i = 0; i < 4; ++i) {
        h += static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return h;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LinkJobWithTape64, Version0EntryIsConvertedByTheRealTool) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tools = dir.path() + QStringLiteral("/");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAPE64_PATH), tools + QStringLiteral("tape64")));
    QFile::setPermissions(tools + QStringLiteral("tape64"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Pulses 0x30 0x42, an overlong pulse (zero byte), 0x56.
    const QByteArray v0Data("\x30\x42\x00\x56", 4);
    const QString source = tools + QStringLiteral("old game.tap");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header(0, v0Data.size()) + v0Data);
    }

    StringListItems items({source, QStringLiteral(":  1s break")});
    QuietProgress progress;
    LinkJob job(items, progress, tools);
    const QString output = tools + QStringLiteral("linked.tap");
    const LinkResult result = job.run(output);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();

    const QString converted = source + QStringLiteral("1.tap");
    EXPECT_EQ(items.item(0), converted);
    // 100 ms for the zero byte: round(100 * 985.248) = 98525 = 0x0180DD cycles.
    const QByteArray v1Data("\x30\x42\x00\xDD\x80\x01\x56", 7);
    EXPECT_EQ(readAll(converted), header(1, v1Data.size()) + v1Data);
    const QByteArray pause("\x00\xA0\x08\x0F", 4);
    EXPECT_EQ(readAll(output), header(1, v1Data.size() + pause.size()) + v1Data + pause);
}

}  // namespace
}  // namespace c64::drunvik
