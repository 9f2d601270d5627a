#include "core/settings/SafeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace wavelo;

namespace {

std::string slurp(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

void put(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

bool isLink(const QString& path) {
    struct stat st {};
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// An output folder with links planted in it, and the place outside that they point to.
class PlantedLinks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("out");
        QDir(root.path()).mkpath("outside");
        out = root.filePath("out");
        outside = root.filePath("outside");
        put(outside + "/precious.txt", "keep me");
    }
    void plant(const QString& linkInOut, const QString& target) {
        ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), (out + "/" + linkInOut).toLocal8Bit().constData()), 0);
    }
    QTemporaryDir root;
    QString out, outside;
};

} // namespace

TEST_F(PlantedLinks, LinksAtTheFileNameAreReplacedNeverWrittenThrough) {
    plant("index.html", outside + "/precious.txt"); // to an existing file
    plant("meet.json", outside + "/new.txt");       // to one that does not exist yet
    for (const char* name : {"index.html", "meet.json"}) {
        auto st = core::writeFileInFolder(out.toStdString(), name, "site");
        ASSERT_TRUE(st.ok()) << st.error().text();
        EXPECT_FALSE(isLink(out + "/" + name)) << name;
        EXPECT_EQ(slurp(out + "/" + name), "site") << name;
    }
    EXPECT_EQ(slurp(outside + "/precious.txt"), "keep me");
    EXPECT_FALSE(QFile::exists(outside + "/new.txt"));

    // The same for a plain path and for a file written piece by piece.
    plant("list.htm", outside + "/precious.txt");
    ASSERT_TRUE(core::writeFileAtomically((out + "/list.htm").toStdString(), "list").ok());
    core::SafeOutputFile f;
    plant("report.pdf", outside + "/new.txt");
    ASSERT_TRUE(f.open((out + "/report.pdf").toStdString()).ok());
    f.write("pdf");
    ASSERT_TRUE(f.commit().ok());
    EXPECT_EQ(slurp(outside + "/precious.txt"), "keep me");
    EXPECT_FALSE(QFile::exists(outside + "/new.txt"));
    EXPECT_EQ(slurp(out + "/report.pdf"), "pdf");
}

TEST_F(PlantedLinks, ASubfolderThatIsALinkIsRefusedNamingIt) {
    plant("events", outside);
    auto st = core::writeFileInFolder(out.toStdString(), "events/precious.txt", "site");
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().text().find("out/events"), std::string::npos) << st.error().text();
    EXPECT_NE(st.error().text().find("link"), std::string::npos) << st.error().text();
    EXPECT_EQ(slurp(outside + "/precious.txt"), "keep me");
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A real subfolder is made and used; names that leave the folder are refused.
    ASSERT_TRUE(core::writeFileInFolder(out.toStdString(), "pages/a/b.html", "b").ok());
    EXPECT_EQ(slurp(out + "/pages/a/b.html"), "b");
    EXPECT_FALSE(core::writeFileInFolder(out.toStdString(), "../outside/precious.txt", "x").ok());
    EXPECT_FALSE(core::writeFileInFolder(out.toStdString(), "/tmp/x", "x").ok());
    EXPECT_EQ(slurp(outside + "/precious.txt"), "keep me");
}

TEST_F(PlantedLinks, LinksAtTemporaryNamesAreNeverFollowed) {
    // Whatever a temporary name could be guessed as: the writer's own names are fresh ones.
    for (const char* guess : {".index.html.part", "index.html.tmp", ".index.html.XXXXXX", "index.html~"})
        plant(guess, outside + "/precious.txt");
    ASSERT_TRUE(core::writeFileInFolder(out.toStdString(), "index.html", "site").ok());
    EXPECT_EQ(slurp(outside + "/precious.txt"), "keep me");
    // Nothing is left behind but the file and the planted links.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 5);
}

TEST(SafeFile, AReplacedFileKeepsItsPermissionsAndAFailedWriteLeavesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("meeting.ini");
    put(path, "old");
    ::chmod(path.toLocal8Bit().constData(), 0600);
    ASSERT_TRUE(core::writeFileAtomically(path.toStdString(), "new").ok());
    struct stat st {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    core::SafeOutputFile f;
    ASSERT_TRUE(f.open(path.toStdString()).ok());
    f.write("half");
    f.cancel();
    EXPECT_EQ(slurp(path), "new");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A folder in the way and a missing folder: errors naming the file.
    QDir(dir.path()).mkdir("taken");
    auto st1 = core::writeFileAtomically(dir.filePath("taken").toStdString(), "x");
    ASSERT_FALSE(st1.ok());
    EXPECT_NE(st1.error().text().find("taken"), std::string::npos);
    auto st2 = core::writeFileAtomically(dir.filePath("missing/x.txt").toStdString(), "x");
    ASSERT_FALSE(st2.ok());
    EXPECT_NE(st2.error().text().find("missing/x.txt"), std::string::npos);
}
