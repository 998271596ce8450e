/*
 * Exercises RegistryStore through its own calls and through the JSON file behind it. Each hive is
 * one file under DOCK_REGISTRY_ROOT: an object that maps whole key paths, joined by backslashes,
 * to objects of text values, so keys lie flat and not nested. The fixture gives each test a root
 * of its own, which lets tests read a hive with Raw, damage it with WriteRaw or compare its inode
 * without disturbing others. Stores must be made after the root is set.
 */
#include "Platform/RegistryStore.h"

#include "TempEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include <sys/stat.h>

using Platform::RegistryStore;

namespace {

// Points the registry at a folder that does not exist yet, so the first write of a test also has
// to create the root.
class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path() + "/registry";
        env_ = std::make_unique<ScopedEnv>("DOCK_REGISTRY_ROOT", QFile::encodeName(root_));
    }

    // Reads the hive file past RegistryStore, to see spelling and layout as stored. A file that
    // cannot be opened fails the test but still gives an empty object, since ASSERT cannot be used
    // in a method that returns a value.
    QJsonObject Raw(const QString& hive = "HKEY_CURRENT_USER") const
    {
        QFile file(root_ + "/" + hive + ".json");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Puts the bytes down unchecked, so a test can stage a damaged hive. No store may have written
    // yet, hence the mkpath.
    void WriteRaw(const QByteArray& content, const QString& hive = "HKEY_CURRENT_USER") const
    {
        QDir().mkpath(root_);
        QFile file(root_ + "/" + hive + ".json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Declared before env_, so the folder is destroyed after the setting that points into it.
    QTemporaryDir dir_;
    QString root_;
    std::unique_ptr<ScopedEnv> env_;
};

TEST_F(RegistryStoreTest, PathsAndNamesIgnoreCaseAndKeepTheFirstSpelling)
{
    RegistryStore first("HKEY_CURRENT_USER\\Software\\Vendrel");
    ASSERT_TRUE(first.setValue("RPC_PARAM", "one"));

    RegistryStore second("hkey_current_user/software/VENDREL/");
    ASSERT_TRUE(second.setValue("rpc_param", "two"));
    // first was made before this write and still sees it, so a store must not keep the values it
    // found at its creation.
    EXPECT_EQ(first.value("Rpc_Param").toString(), "two");
    EXPECT_TRUE(second.contains("RPC_param"));

    RegistryStore below("HKCU\\SOFTWARE\\vendrel\\Sub");
    ASSERT_TRUE(below.setValue("X", "3"));

    const QJsonObject raw = Raw();
    // Sub was written through a differently spelled parent, yet its entry takes over the parent's
    // spelling already in the hive. RPC_PARAM likewise keeps its first spelling while its text is
    // replaced.
    EXPECT_EQ(raw.keys(), QStringList({"Software\\Vendrel", "Software\\Vendrel\\Sub"}));
    EXPECT_EQ(raw.value("Software\\Vendrel").toObject(), QJsonObject({{"RPC_PARAM", "two"}}));
    EXPECT_EQ(raw.value("Software\\Vendrel\\Sub").toObject(), QJsonObject({{"X", "3"}}));
}

// Hosts store the same values at every start: an unchanged hive is not
// rewritten (a synced write and a rename each time); a change is.
TEST_F(RegistryStoreTest, StoringTheSameValueLeavesTheHiveFileAsItIs)
{
    RegistryStore store("HKEY_CURRENT_USER\\Software\\Vendrel");
    ASSERT_TRUE(store.setValue("Port", "5000"));
    const QByteArray file = QFile::encodeName(root_ + "/HKEY_CURRENT_USER.json");
    struct stat before {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);
    ASSERT_TRUE(store.setValue("Port", "5000"));
    struct stat same {};
    ASSERT_EQ(::stat(file.constData(), &same), 0);
    // A write puts a new file in the old one's place, so the same inode shows that none happened;
    // the content alone could not tell.
    EXPECT_EQ(same.st_ino, before.st_ino);
    ASSERT_TRUE(store.setValue("Port", "5001"));
    struct stat changed {};
    ASSERT_EQ(::stat(file.constData(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    EXPECT_EQ(Raw().value("Software\\Vendrel").toObject(), QJsonObject({{"Port", "5001"}}));
}

// The values a host stores at start go in one write; a value that cannot be
// stored keeps the others out too, and the same values again rewrite nothing.
TEST_F(RegistryStoreTest, SeveralValuesGoInOneWriteOrNotAtAll)
{
    RegistryStore store("HKEY_CURRENT_USER\\Software\\Vendrel");
    store.beginGroup("Uninstall");
    // displayname repeats DisplayName in another case: the later text wins and the first spelling
    // stays. Sub/Port goes to a subkey, with the number stored as text.
    ASSERT_TRUE(store.setValues({{"DisplayName", "Vendrel"}, {"Sub/Port", 5000}, {"displayname", "Vendrel 6"}}));
    EXPECT_EQ(Raw().value("Software\\Vendrel\\Uninstall").toObject(), QJsonObject({{"DisplayName", "Vendrel 6"}}));
    EXPECT_EQ(Raw().value("Software\\Vendrel\\Uninstall\\Sub").toObject(), QJsonObject({{"Port", "5000"}}));

    const QByteArray file = QFile::encodeName(root_ + "/HKEY_CURRENT_USER.json");
    struct stat before {};
    ASSERT_EQ(::stat(file.constData(), &before), 0);
    // The list has no text form, so Publisher must stay out too, although it is valid by itself.
    EXPECT_FALSE(store.setValues({{"Publisher", "Kestrune"}, {"List", QStringList{"a", "b"}}}));
    // The text 5000 equals what the number 5000 was stored as, so nothing counts as changed. The
    // inode check below covers this call and the refused one.
    ASSERT_TRUE(store.setValues({{"DisplayName", "Vendrel 6"}, {"Sub/Port", "5000"}}));
    struct stat after {};
    ASSERT_EQ(::stat(file.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_FALSE(store.contains("Publisher"));
}

TEST_F(RegistryStoreTest, HiveNamesAndAbbreviationsMapToOneFileEach)
{
    const struct {
        const char* path;
        const char* hive;
    } cases[] = {
        {"HKEY_CURRENT_USER\\A", "HKEY_CURRENT_USER"},
        {"HKCU\\B", "HKEY_CURRENT_USER"},
        {"HKEY_LOCAL_MACHINE\\A", "HKEY_LOCAL_MACHINE"},
        {"hklm/B", "HKEY_LOCAL_MACHINE"},
        {"HKEY_CLASSES_ROOT\\A", "HKEY_CLASSES_ROOT"},
        {"HKCR\\B", "HKEY_CLASSES_ROOT"},
        {"HKEY_USERS\\A", "HKEY_USERS"},
        {"HKU\\B", "HKEY_USERS"},
        {"HKEY_CURRENT_CONFIG\\A", "HKEY_CURRENT_CONFIG"},
        {"HKCC\\B", "HKEY_CURRENT_CONFIG"},
    };
    // Each hive is reached twice, as A by its full name and as B by its abbreviation, so finding
    // both keys in one file shows that the two names meet there.
    for (const auto& c : cases) {
        RegistryStore store(c.path);
        EXPECT_EQ(store.hive(), c.hive) << c.path;
        ASSERT_TRUE(store.setValue("v", c.path)) << c.path;
    }
    for (const char* hive :
         {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT", "HKEY_USERS", "HKEY_CURRENT_CONFIG"})
        EXPECT_EQ(Raw(hive).keys(), QStringList({"A", "B"})) << hive;

    // An unknown hive gives a store that refuses writes and answers reads with the fallback.
    RegistryStore unknown("HKEY_ELSEWHERE\\Software");
    EXPECT_FALSE(unknown.isValid());
    EXPECT_FALSE(unknown.setValue("v", "x"));
    EXPECT_EQ(unknown.value("v", "fallback").toString(), "fallback");
}

TEST_F(RegistryStoreTest, PathsAreLiteralWithoutRedirection)
{
    // Windows redirects 32-bit programs to WOW6432Node; here it is a name like any other, so a
    // value stored below it does not appear under plain SOFTWARE.
    RegistryStore wow("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node");
    wow.beginGroup("Vendrel");
    ASSERT_TRUE(wow.setValue("Install_Dir", "/opt/app"));
    EXPECT_EQ(Raw("HKEY_LOCAL_MACHINE").keys(), QStringList({"SOFTWARE\\WOW6432Node\\Vendrel"}));
    EXPECT_FALSE(RegistryStore("HKLM\\SOFTWARE\\Vendrel").exists());
}

TEST_F(RegistryStoreTest, GroupsChildKeysAndChildGroups)
{
    RegistryStore network("HKEY_CURRENT_USER\\Network\\");
    ASSERT_TRUE(network.setValue("z/RemotePath", "\\\\server\\share"));
    ASSERT_TRUE(network.setValue("Y\\RemotePath", "\\\\other\\disk"));
    ASSERT_TRUE(network.setValue("Y\\UserName", "me"));
    // The last part names the value and the parts before it are keys, with either separator. Deep
    // gets no entry of its own in the file, only Deeper below it does.
    ASSERT_TRUE(network.setValue("Y/Deep/Deeper/Leaf", "1"));
    ASSERT_TRUE(network.setValue("Top", "t"));

    // Names come back sorted, not in the order of writing, and only one level down: Deep is not
    // among them.
    EXPECT_EQ(network.childGroups(), QStringList({"Y", "z"}));
    EXPECT_EQ(network.childKeys(), QStringList({"Top"}));

    network.beginGroup("y");
    // group() repeats the spelling given to beginGroup, not the stored Y.
    EXPECT_EQ(network.group(), "y");
    EXPECT_EQ(network.childKeys(), QStringList({"RemotePath", "UserName"}));
    EXPECT_EQ(network.childGroups(), QStringList({"Deep"}));
    EXPECT_EQ(network.value("remotepath").toString(), "\\\\other\\disk");
    network.beginGroup("Deep");
    EXPECT_EQ(network.group(), "y/Deep");
    EXPECT_TRUE(network.exists()) << "a key with only a descendant entry exists";
    EXPECT_TRUE(network.childKeys().isEmpty());
    EXPECT_EQ(network.childGroups(), QStringList({"Deeper"}));
    network.endGroup();
    network.endGroup();
    EXPECT_EQ(network.group(), "");

    network.beginGroup("Missing");
    EXPECT_FALSE(network.exists());
    EXPECT_EQ(network.value("RemotePath", "none").toString(), "none");
    EXPECT_FALSE(network.contains("RemotePath"));
    network.endGroup();
    // Network starts with Net, so comparing without the separator would find a key here.
    EXPECT_FALSE(RegistryStore("HKCU\\Net").exists()) << "a name prefix is not a parent";
}

TEST_F(RegistryStoreTest, DefaultValueHiveRootAndTextValues)
{
    RegistryStore root("HKCU");
    ASSERT_TRUE(root.setValue("AtRoot", 42));
    RegistryStore key("HKCU\\Key");
    ASSERT_TRUE(key.setValue("", "default"));
    ASSERT_TRUE(key.setValue("Flag", true));
    EXPECT_FALSE(key.setValue("List", QStringList({"a", "b"}))) << "would be stored as an empty text";

    const QJsonObject raw = Raw();
    // The hive's root is stored under the empty path, and a key's default value under the empty
    // name.
    EXPECT_EQ(raw.value("").toObject(), QJsonObject({{"AtRoot", "42"}}));
    EXPECT_EQ(raw.value("Key").toObject(), QJsonObject({{"", "default"}, {"Flag", "true"}}));
    EXPECT_EQ(key.value("").toString(), "default");
    // 42 went in as a number and comes back as text: types are not kept.
    EXPECT_EQ(root.value("AtRoot").userType(), QMetaType::QString);
    EXPECT_EQ(root.childGroups(), QStringList({"Key"}));
    EXPECT_EQ(root.childKeys(), QStringList({"AtRoot"}));
    EXPECT_FALSE(QDir(root_).entryList({"*.tmp-*"}, QDir::Files).size()) << "temporary files are renamed away";
}

TEST_F(RegistryStoreTest, RemoveValuesSubkeysAndWholeKeys)
{
    RegistryStore store("HKCU\\App");
    ASSERT_TRUE(store.setValue("Keep", "1"));
    ASSERT_TRUE(store.setValue("Drop", "2"));
    ASSERT_TRUE(store.setValue("Sub/Value", "3"));
    ASSERT_TRUE(store.setValue("Sub/Inner/Value", "4"));
    // SubSibling, like AppOther below, starts with the name of a key that gets removed, so removal
    // by bare prefix would take it along.
    ASSERT_TRUE(store.setValue("SubSibling/Value", "5"));
    RegistryStore other("HKCU\\AppOther");
    ASSERT_TRUE(other.setValue("Value", "6"));

    ASSERT_TRUE(store.remove("DROP"));
    EXPECT_EQ(store.childKeys(), QStringList({"Keep"}));

    // The same call takes a value or a subkey; sub goes with everything below it, here Inner.
    ASSERT_TRUE(store.remove("sub"));
    EXPECT_EQ(store.childGroups(), QStringList({"SubSibling"}));
    EXPECT_TRUE(store.remove("NotThere"));

    // For remove the empty name means the store's own key, not the default value as in setValue,
    // so Keep and SubSibling go as well.
    ASSERT_TRUE(store.remove(""));
    EXPECT_FALSE(store.exists());
    EXPECT_EQ(Raw().keys(), QStringList({"AppOther"}));
}

TEST_F(RegistryStoreTest, RemovingTheLastValueKeepsTheKey)
{
    RegistryStore store("HKCU\\App");
    ASSERT_TRUE(store.setValue("Only", "1"));
    ASSERT_TRUE(store.remove("Only"));
    // An empty key still exists; only removing the key itself takes its entry away.
    EXPECT_TRUE(store.exists());
    EXPECT_TRUE(store.childKeys().isEmpty());
}

TEST_F(RegistryStoreTest, CorruptHiveIsAnErrorAndIsNotOverwritten)
{
    // The middle three are valid JSON of the wrong shape. An empty file counts as damaged too, not
    // as a new hive.
    const QByteArray contents[] = {
        "{\"Software\": {\"A\": \"1\"", // cut short
        "[1, 2]",                       // not an object
        "{\"Software\": {\"A\": 1}}",   // value not text
        "{\"Software\": \"A\"}",        // key not an object
        "",                             // empty file
    };
    for (const QByteArray& content : contents) {
        WriteRaw(content);
        RegistryStore store("HKCU\\Software");
        // A read has no error result, so it gives the fallback and leaves the reason, with the
        // file's name, in lastError.
        EXPECT_EQ(store.value("A", "fallback").toString(), "fallback") << content.constData();
        EXPECT_TRUE(store.lastError().contains("HKEY_CURRENT_USER.json")) << store.lastError().toStdString();
        EXPECT_TRUE(store.childGroups().isEmpty());
        EXPECT_FALSE(store.lastError().isEmpty());

        // A write replaces the whole hive file, so going ahead would destroy what might still be
        // recovered by hand. remove has to refuse for the same reason.
        const auto written = store.setValue("B", "2");
        ASSERT_FALSE(written) << content.constData();
        EXPECT_TRUE(written.error().contains("损坏")) << written.error().toStdString();
        EXPECT_FALSE(store.remove(""));

        QFile file(root_ + "/HKEY_CURRENT_USER.json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), content);
    }
}

TEST_F(RegistryStoreTest, WriteFailsWhenTheRootIsBlockedByAFile)
{
    QFile blocker(dir_.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file stands where the root's parent folder should be, so the root cannot be
    // created whatever the user's permissions are. This setting takes the place of the fixture's
    // for the rest of the test.
    ScopedEnv blocked("DOCK_REGISTRY_ROOT", QFile::encodeName(blocker.fileName() + "/registry"));

    RegistryStore store("HKCU\\Software");
    const auto written = store.setValue("A", "1");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().isEmpty());
    EXPECT_EQ(store.value("A", "none").toString(), "none");
}

} // namespace
