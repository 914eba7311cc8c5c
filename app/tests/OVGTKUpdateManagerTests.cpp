#include "app/OVGTKUpdateManager.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/OVGTKHttpManager.h"
#include "app/tests/ShellTestFiles.h"
#include "app/tests/UpdateTestSupport.h"

namespace {

constexpr const char* kFeedUrl = "https://127.0.0.1:9/release/OrvelTimeline2_linux_appcast.xml";
constexpr const char* kNotesUrl = "https://127.0.0.1:9/notes.html";
constexpr const char* kPackageUrl = "https://127.0.0.1:9/package.deb";
const std::string kReleaseNotes = "<h1>2.3.17</h1><p>Fixes.</p>";

// A package of version 2.3.17 as dpkg-deb builds it.
const std::string& Package()
{
    static const std::string bytes = deb_test::Bytes({});
    return bytes;
}

// The files made with dpkg-deb and OpenSSL (fixtures/update/make_fixtures.sh): a package, its
// signature and another package's, a signature of the same package by another key, and the
// signing key's public half.
std::string Fixture(const std::string& name)
{
    return shell_test::ReadBytes(std::string(ORVEL_FIXTURES) + "/update/" + name);
}

class UpdateManagerTest : public ::testing::Test {
protected:
    // A manager whose checks and downloads the test answers; states seen by its callback.
    std::unique_ptr<OVGTKUpdateManager> Make(const std::string& key)
    {
        return std::make_unique<OVGTKUpdateManager>(kFeedUrl, key);
    }

    void Check(OVGTKUpdateManager& manager, bool downloadWhenFound)
    {
        manager.CheckForUpdate(downloadWhenFound, [this, &manager] { seen.push_back(manager.GetState()); });
    }

    // Checks, answers the feed and the notes: the manager offers the version.
    void Offer(OVGTKUpdateManager& manager, const std::string& signature, bool downloadWhenFound = false,
               const std::string& version = "2.3.17")
    {
        Check(manager, downloadWhenFound);
        http.Complete(http.Last().id, 200, update_test::Feed(version, kNotesUrl, kPackageUrl, signature));
        ASSERT_EQ(http.Last().url, kNotesUrl);
        http.Complete(http.Last().id, 200, kReleaseNotes);
    }

    // Downloads the offered package, which the server answers with these bytes: the manager ends
    // in `expected`, keeping only the ready package, or no file at all.
    void DownloadEndsIn(OVGTKUpdateManager& manager, const std::string& package, OVUpdateState expected)
    {
        manager.StartDownload();
        http.Complete(http.Last().id, 200, package);
        EXPECT_EQ(manager.GetState(), expected);
        EXPECT_EQ(seen.back(), expected);
        if (expected == OVUpdateState::ReadyToInstall) {
            EXPECT_EQ(update_test::Names(Updates()), std::vector<std::string>{"updateReady.deb"});
            manager.CancelDownload();
        } else {
            EXPECT_TRUE(update_test::Names(Updates()).empty()) << "no file is left";
            EXPECT_EQ(manager.GetInstallerPath(), "");
        }
    }

    std::string Updates() const { return data.Path() + "/Updates"; }

    shell_test::TempFolder data;
    update_test::FolderPlatform platform{data.Path()};
    update_test::FakeHttpManager http;
    update_test::Signer signer;
    std::vector<OVUpdateState> seen;
};

}  // namespace

// The feed's version against the program's 2.3.16: only a greater one is offered; one that is
// not three decimal numbers within 32 bits makes the feed unreadable.
TEST_F(UpdateManagerTest, FeedVersionDecidesTheOutcome)
{
    struct Case {
        const char* version;
        OVUpdateState expected;
    };
    const Case cases[] = {
        {"2.3.16", OVUpdateState::UpToDate},
        {"2.3.17", OVUpdateState::UpdateAvailable},
        {"2.4.0", OVUpdateState::UpdateAvailable},
        {"3.0.0", OVUpdateState::UpdateAvailable},
        {"2.2.99", OVUpdateState::UpToDate},
        {"1.9.30", OVUpdateState::UpToDate},
        {"2.3.100", OVUpdateState::UpdateAvailable},
        {"\n  2.3.17\n", OVUpdateState::UpdateAvailable},
        {"2.3 .17", OVUpdateState::FeedInvalid},
        {"2.3", OVUpdateState::FeedInvalid},
        {"2.3.16.1", OVUpdateState::FeedInvalid},
        {"2.x.1", OVUpdateState::FeedInvalid},
        {"2.3.99999999999", OVUpdateState::FeedInvalid},
        {"2.3.2147483648", OVUpdateState::FeedInvalid},
        {"2.3.17');alert(1);//", OVUpdateState::FeedInvalid},
        {"2.3.-17", OVUpdateState::FeedInvalid},
        {"2..17", OVUpdateState::FeedInvalid},
        {"", OVUpdateState::FeedInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto manager = Make(signer.PublicKey());
        seen.clear();
        Check(*manager, false);
        EXPECT_EQ(manager->GetState(), OVUpdateState::Checking);
        EXPECT_TRUE(seen.empty()) << "entering Checking runs no callback";
        EXPECT_EQ(http.Last().url, kFeedUrl);
        const size_t before = http.requests.size();
        http.Complete(http.Last().id, 200, update_test::Feed(c.version, kNotesUrl, kPackageUrl, "c2ln"));
        if (c.expected == OVUpdateState::UpdateAvailable) {
            // Newer: the notes are asked for and nothing is reported until they arrive.
            ASSERT_EQ(http.requests.size(), before + 1);
            EXPECT_EQ(http.Last().url, kNotesUrl);
            EXPECT_EQ(manager->GetState(), OVUpdateState::Checking);
            EXPECT_TRUE(seen.empty());
            http.Complete(http.Last().id, 200, kReleaseNotes);
            EXPECT_EQ(manager->GetReleaseNotes(), kReleaseNotes);
            EXPECT_EQ(manager->GetUpgradeVersion(), c.version);
        } else {
            EXPECT_EQ(http.requests.size(), before) << "nothing more is fetched";
        }
        EXPECT_EQ(manager->GetState(), c.expected);
        EXPECT_EQ(seen, std::vector<OVUpdateState>{c.expected});
    }
}

TEST_F(UpdateManagerTest, UnreadableOrFailedFeedsEndTheCheck)
{
    const std::string good = update_test::Feed("2.3.17", kNotesUrl, kPackageUrl, "c2ln");
    std::string noSignature = good;
    noSignature.replace(noSignature.find("  <DownloadSignature>"),
                        std::string("  <DownloadSignature>c2ln</DownloadSignature>\n").size(), "");
    struct Case {
        const char* name;
        int status;
        std::string body;
        OVUpdateState expected;
    };
    const Case cases[] = {
        {"404", 404, good, OVUpdateState::CheckFailed},
        {"no DownloadSignature", 200, noSignature, OVUpdateState::FeedInvalid},
        {"no XML declaration", 200, good.substr(good.find("<Appcast>")), OVUpdateState::FeedInvalid},
        {"not XML", 200, "<html>maintenance</html>", OVUpdateState::FeedInvalid},
        {"empty", 200, "", OVUpdateState::FeedInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = Make(signer.PublicKey());
        seen.clear();
        Check(*manager, false);
        http.Complete(http.Last().id, c.status, c.body);
        EXPECT_EQ(manager->GetState(), c.expected);
        EXPECT_EQ(seen, std::vector<OVUpdateState>{c.expected});
    }
}

// Check, offer, download with progress, ready: the states and callbacks the controller sees,
// and the folder at the end holding only the ready package.
TEST_F(UpdateManagerTest, DownloadGoesFromOfferToReadyLeavingOnlyTheReadyPackage)
{
    auto manager = Make(signer.PublicKey());
    Offer(*manager, signer.Sign(Package()));
    EXPECT_EQ(seen, std::vector<OVUpdateState>{OVUpdateState::UpdateAvailable});
    EXPECT_EQ(manager->GetInstallerPath(), "");

    manager->StartDownload();
    EXPECT_EQ(manager->GetState(), OVUpdateState::Downloading);
    const update_test::FakeHttpManager::Request download = http.Last();
    EXPECT_EQ(download.url, kPackageUrl);
    EXPECT_EQ(download.filePath.rfind(Updates() + "/", 0), 0u) << download.filePath;
    EXPECT_EQ(download.filePath.substr(download.filePath.size() - 4), ".deb");
    EXPECT_EQ(manager->GetInstallerPath(), "") << "no path before the package is ready";

    // Only a changed percentage is reported.
    seen.clear();
    for (int percent : {10, 10, 11})
        http.Progress(download.id, percent);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(manager->GetDownloadProgress(), 11);

    // A check meanwhile starts nothing and only replaces the callback.
    int replaced = 0;
    const size_t requests = http.requests.size();
    manager->CheckForUpdate(false, [&replaced] { ++replaced; });
    EXPECT_EQ(http.requests.size(), requests);
    EXPECT_EQ(manager->GetState(), OVUpdateState::Downloading);
    http.Progress(download.id, 50);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(seen.size(), 2u) << "the old callback no longer runs";

    http.Complete(download.id, 200, Package());
    EXPECT_EQ(manager->GetState(), OVUpdateState::ReadyToInstall);
    EXPECT_EQ(replaced, 2);
    EXPECT_EQ(manager->GetInstallerPath(), Updates() + "/updateReady.deb");
    EXPECT_EQ(update_test::Names(Updates()), std::vector<std::string>{"updateReady.deb"});
    EXPECT_EQ(shell_test::ReadBytes(Updates() + "/updateReady.deb"), Package());

    // Cancelling now throws the package away and goes back to Idle.
    manager->CancelDownload();
    EXPECT_EQ(manager->GetState(), OVUpdateState::Idle);
    EXPECT_EQ(replaced, 3);
    EXPECT_TRUE(update_test::Names(Updates()).empty());
}

TEST_F(UpdateManagerTest, AutomaticDownloadGoesFromCheckingStraightToDownloading)
{
    auto manager = Make(signer.PublicKey());
    Offer(*manager, signer.Sign(Package()), true);
    EXPECT_EQ(seen, std::vector<OVUpdateState>{OVUpdateState::Downloading});
    EXPECT_EQ(manager->GetReleaseNotes(), kReleaseNotes);
    EXPECT_EQ(http.Last().url, kPackageUrl);
    http.Complete(http.Last().id, 200, Package());
    EXPECT_EQ(seen.back(), OVUpdateState::ReadyToInstall);
}

// Notes that fail still lead on: their body (an error page) becomes the notes.
TEST_F(UpdateManagerTest, FailedNotesStillOfferTheUpdate)
{
    auto manager = Make(signer.PublicKey());
    Check(*manager, false);
    http.Complete(http.Last().id, 200, update_test::Feed("2.4.0", kNotesUrl, kPackageUrl, "c2ln"));
    http.Complete(http.Last().id, 404, "Not Found");
    EXPECT_EQ(manager->GetState(), OVUpdateState::UpdateAvailable);
    EXPECT_EQ(manager->GetReleaseNotes(), "Not Found");
}

TEST_F(UpdateManagerTest, CancelAndDestructionStopTheRunningRequest)
{
    {
        auto manager = Make(signer.PublicKey());
        Offer(*manager, signer.Sign(Package()));
        manager->StartDownload();
        const update_test::FakeHttpManager::Request download = http.Last();
        manager->CancelDownload();
        EXPECT_EQ(http.cancelled, std::vector<std::string>{download.id});
        EXPECT_EQ(manager->GetState(), OVUpdateState::Idle);
        EXPECT_TRUE(update_test::Names(Updates()).empty()) << "the partial file is removed";
        // Nothing more to cancel.
        manager->CancelDownload();
        EXPECT_EQ(http.cancelled.size(), 1u);
    }
    http.cancelled.clear();
    {
        auto manager = Make(signer.PublicKey());
        Offer(*manager, signer.Sign(Package()));
        manager->StartDownload();
        const update_test::FakeHttpManager::Request download = http.Last();
        seen.clear();
        manager.reset();
        EXPECT_EQ(http.cancelled, std::vector<std::string>{download.id});
        EXPECT_TRUE(seen.empty()) << "a manager going away calls nobody back";
        EXPECT_TRUE(update_test::Names(Updates()).empty());
    }
    http.cancelled.clear();
    {
        // While checking, too; once idle or offered, nothing runs to cancel.
        auto manager = Make(signer.PublicKey());
        Check(*manager, false);
        const std::string feed = http.Last().id;
        manager.reset();
        EXPECT_EQ(http.cancelled, std::vector<std::string>{feed});
        auto offered = Make(signer.PublicKey());
        Offer(*offered, "c2ln");
        offered.reset();
        EXPECT_EQ(http.cancelled.size(), 1u);
    }
}

// The package runs with administrator rights: only the maker's signature over its digest lets it
// through; anything else removes the file and fails the download.
TEST_F(UpdateManagerTest, OnlyTheMakersSignatureKeepsThePackage)
{
    const std::string package = Fixture("package.deb");
    const std::string key = Fixture("maker.pub");
    std::string flipped = Fixture("package.deb.sig");
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    struct Case {
        const char* name;
        std::string signature;
        std::string key;
        OVUpdateState expected;
    };
    const Case cases[] = {
        {"the maker's", Fixture("package.deb.sig"), key, OVUpdateState::ReadyToInstall},
        {"the maker's on a line of its own", "\n    " + Fixture("package.deb.sig") + "\n  ", key,
         OVUpdateState::ReadyToInstall},
        {"a flipped byte", flipped, key, OVUpdateState::DownloadFailed},
        {"another file's", Fixture("other.deb.sig"), key, OVUpdateState::DownloadFailed},
        {"another key's", Fixture("package.deb.otherkey.sig"), key, OVUpdateState::DownloadFailed},
        {"checked with another key", Fixture("package.deb.sig"), signer.PublicKey(), OVUpdateState::DownloadFailed},
        {"empty", "", key, OVUpdateState::DownloadFailed},
        {"not base64", "!!!!" + Fixture("package.deb.sig").substr(4), key, OVUpdateState::DownloadFailed},
        {"short", Fixture("package.deb.sig").substr(0, 44), key, OVUpdateState::DownloadFailed},
        {"a key that is no key", Fixture("package.deb.sig"), "c2ln", OVUpdateState::DownloadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = Make(c.key);
        seen.clear();
        Offer(*manager, c.signature);
        DownloadEndsIn(*manager, package, c.expected);
    }
}

// The signature covers the package, not what the feed says of it: only a package whose own control
// data carries the offered version is kept. An older package the maker once signed, offered as
// a newer version, is removed.
TEST_F(UpdateManagerTest, OnlyThePackageOfTheOfferedVersionIsKept)
{
    struct Case {
        const char* name;
        const char* offered;
        std::string package;
        OVUpdateState expected;
    };
    const auto built = [](const char* version) {
        deb_test::Package package;
        package.version = version;
        return deb_test::Bytes(package);
    };
    deb_test::Package xz;
    xz.compression = "xz";
    // What dpkg reads of repacked packages: past an odd-sized member it skips, and the last of two
    // control files.
    deb_test::Folder folder;
    const std::string offered = deb_test::Build(folder, "offered.deb", {});
    deb_test::Package older;
    older.version = "2.3.16";
    const std::string olderBuilt = deb_test::Build(folder, "older.deb", older);
    const auto laterControl = [&folder](const std::string& package, const char* version, const char* name) {
        const std::string control = std::string("Package: orvel-timeline2\nVersion: ") + version +
                                    "\nArchitecture: all\nDescription: Timeline editor\n";
        return deb_test::Read(deb_test::WithSecondControlFile(folder, package, control, name));
    };
    const Case cases[] = {
        {"the offered version", "2.3.17", Package(), OVUpdateState::ReadyToInstall},
        {"an older one offered as 99.0.0", "99.0.0", Package(), OVUpdateState::DownloadFailed},
        {"an older one offered as the next", "2.3.18", Package(), OVUpdateState::DownloadFailed},
        {"the program's own version", "2.3.17", built("2.3.16"), OVUpdateState::DownloadFailed},
        {"a newer one than offered", "2.3.17", built("2.3.18"), OVUpdateState::DownloadFailed},
        {"another packaging of it", "2.3.17", built("2.3.17-1"), OVUpdateState::DownloadFailed},
        {"the same version written with an epoch", "2.3.17", built("0:2.3.17"), OVUpdateState::ReadyToInstall},
        {"control data in xz", "2.3.17", deb_test::Bytes(xz), OVUpdateState::DownloadFailed},
        {"no package", "2.3.17", "Package: orvel-timeline2\nVersion: 2.3.17\n", OVUpdateState::DownloadFailed},
        {"with an odd-sized member dpkg skips", "2.3.17",
         deb_test::Read(deb_test::Repack(folder, offered, {"debian-binary", "_extra", "control.tar.gz", "data.tar.gz"},
                                         "odd.deb", "skipped")),
         OVUpdateState::ReadyToInstall},
        {"a later control file naming another version", "2.3.17", laterControl(offered, "2.3.18", "later.deb"),
         OVUpdateState::DownloadFailed},
        {"a later control file naming the offered version", "2.3.17", laterControl(olderBuilt, "2.3.17", "kept.deb"),
         OVUpdateState::ReadyToInstall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = Make(signer.PublicKey());
        seen.clear();
        Offer(*manager, signer.Sign(c.package), false, c.offered);
        DownloadEndsIn(*manager, c.package, c.expected);
    }
}

// A download started after the feed offered the program's own version (the controller may start
// one in any state) brings nothing older or equal to install.
TEST_F(UpdateManagerTest, APackageNotNewerThanTheProgramIsNotKept)
{
    deb_test::Package own;
    own.version = "2.3.16";
    const std::string package = deb_test::Bytes(own);
    auto manager = Make(signer.PublicKey());
    Check(*manager, false);
    http.Complete(http.Last().id, 200, update_test::Feed("2.3.16", kNotesUrl, kPackageUrl, signer.Sign(package)));
    ASSERT_EQ(manager->GetState(), OVUpdateState::UpToDate);
    manager->StartDownload();
    http.Complete(http.Last().id, 200, package);
    EXPECT_EQ(manager->GetState(), OVUpdateState::DownloadFailed);
    EXPECT_TRUE(update_test::Names(Updates()).empty());
}

// The feed, the notes and the package may come only from https addresses of their origin: the
// notes reach the user as the maker's words.
TEST_F(UpdateManagerTest, FeedNotesAndPackageAreAskedForOverHttpsOnly)
{
    auto manager = Make(signer.PublicKey());
    Offer(*manager, signer.Sign(Package()));
    manager->StartDownload();
    ASSERT_EQ(http.requests.size(), 3u);
    EXPECT_TRUE(http.requests[0].httpsOnly) << "the feed";
    EXPECT_TRUE(http.requests[1].httpsOnly) << "the notes";
    EXPECT_TRUE(http.requests[2].httpsOnly) << "the package";
}

// A package that cannot take its ready name (a folder with content stands there) is not kept
// under its download name either.
TEST_F(UpdateManagerTest, FailedMoveToTheReadyNameFailsTheDownload)
{
    auto manager = Make(signer.PublicKey());
    Offer(*manager, signer.Sign(Package()));
    ASSERT_TRUE(platform.CreateDirectories(Updates() + "/updateReady.deb"));
    shell_test::WriteBytes(Updates() + "/updateReady.deb/keep", "x");
    manager->StartDownload();
    http.Complete(http.Last().id, 200, Package());
    EXPECT_EQ(manager->GetState(), OVUpdateState::DownloadFailed);
    EXPECT_EQ(manager->GetInstallerPath(), "");
    EXPECT_EQ(update_test::Names(Updates()), std::vector<std::string>{"updateReady.deb"})
        << "only the folder that was there";
}

TEST_F(UpdateManagerTest, FailedDownloadRemovesThePartialFile)
{
    auto manager = Make(signer.PublicKey());
    Offer(*manager, signer.Sign(Package()));
    manager->StartDownload();
    http.Complete(http.Last().id, 404, "<html>Not Found</html>");
    EXPECT_EQ(manager->GetState(), OVUpdateState::DownloadFailed);
    EXPECT_TRUE(update_test::Names(Updates()).empty());
    // A new check after a failure starts afresh.
    Check(*manager, false);
    EXPECT_EQ(manager->GetState(), OVUpdateState::Checking);
    EXPECT_EQ(http.Last().url, kFeedUrl);
}

TEST(UpdateManagerConstants, TheProgramAsksTheMakersLinuxFeed)
{
    EXPECT_EQ(std::string(OVGTKUpdateManager::kAppcastUrl),
              "https://www.fernwicklabs.invalid/release/OrvelTimeline2_linux_appcast.xml");
}

// ---- the real request manager against the loopback servers ----

TEST(UpdateManagerLoopback, FeedNotesAndPackageReachReadyToInstallAndA404FailsTheDownload)
{
    shell_test::TempFolder data;
    update_test::FolderPlatform platform(data.Path());
    update_test::Signer signer;
    update_test::UpdateServer server(signer, kReleaseNotes);
    OVGTKHttpManager http(TestAuthorityFile());
    OVHttpManager* previous = gHttpManager;
    gHttpManager = &http;
    {
        OVGTKUpdateManager manager(server.Url("/release/OrvelTimeline2_linux_appcast.xml"), signer.PublicKey());
        std::vector<OVUpdateState> seen;
        manager.CheckForUpdate(false, [&] { seen.push_back(manager.GetState()); });
        ASSERT_TRUE(update_test::RunUntil([&] { return manager.GetState() != OVUpdateState::Checking; }));
        EXPECT_EQ(manager.GetState(), OVUpdateState::UpdateAvailable);
        EXPECT_EQ(manager.GetUpgradeVersion(), "2.4.0");
        EXPECT_EQ(manager.GetReleaseNotes(), kReleaseNotes);
        manager.StartDownload();
        ASSERT_TRUE(update_test::RunUntil([&] { return manager.GetState() != OVUpdateState::Downloading; }));
        EXPECT_EQ(manager.GetState(), OVUpdateState::ReadyToInstall);
        EXPECT_EQ(shell_test::ReadBytes(data.Path() + "/Updates/updateReady.deb"), server.package);
        EXPECT_EQ(update_test::Names(data.Path() + "/Updates"), std::vector<std::string>{"updateReady.deb"});
        EXPECT_EQ(manager.GetDownloadProgress(), 100);
        manager.CancelDownload();
    }
    {
        server.packagePath = "/gone.deb";
        OVGTKUpdateManager manager(server.Url("/release/OrvelTimeline2_linux_appcast.xml"), signer.PublicKey());
        manager.CheckForUpdate(true, [] {});
        ASSERT_TRUE(update_test::RunUntilSettled(manager));
        EXPECT_EQ(manager.GetState(), OVUpdateState::DownloadFailed);
        EXPECT_TRUE(update_test::Names(data.Path() + "/Updates").empty());
    }
    gHttpManager = previous;
}

// What an altered feed or connection could offer, through the real request manager: a feed over
// plain http, a package over plain http or redirected away from the maker's https origin, and an
// older signed package announced as a newer version. Only a redirect within the origin is
// followed.
TEST(UpdateManagerLoopback, AlteredFeedsAndAddressesFailTheCheckOrTheDownload)
{
    shell_test::TempFolder data;
    update_test::FolderPlatform platform(data.Path());
    update_test::Signer signer;
    update_test::UpdateServer server(signer, kReleaseNotes);
    server.redirects["/moved.deb"] = "/package.deb";
    server.redirects["/to-http.deb"] = server.PlainUrl("/package.deb");
    server.redirects["/elsewhere.deb"] = server.OtherOriginUrl("/package.deb");
    OVGTKHttpManager http(TestAuthorityFile());
    OVHttpManager* previous = gHttpManager;
    gHttpManager = &http;
    const std::string feedPath = "/release/OrvelTimeline2_linux_appcast.xml";
    struct Case {
        const char* name;
        std::string feedUrl;
        std::string downloadUrl;
        const char* feedVersion;
        OVUpdateState expected;
    };
    const Case cases[] = {
        {"redirected within the origin", server.Url(feedPath), server.Url("/moved.deb"), "2.4.0",
         OVUpdateState::ReadyToInstall},
        {"feed over http", server.PlainUrl(feedPath), "", "2.4.0", OVUpdateState::CheckFailed},
        {"package over http", server.Url(feedPath), server.PlainUrl("/package.deb"), "2.4.0",
         OVUpdateState::DownloadFailed},
        {"redirected to http", server.Url(feedPath), server.Url("/to-http.deb"), "2.4.0",
         OVUpdateState::DownloadFailed},
        {"redirected to another origin", server.Url(feedPath), server.Url("/elsewhere.deb"), "2.4.0",
         OVUpdateState::DownloadFailed},
        {"older package announced as 99.0.0", server.Url(feedPath), "", "99.0.0", OVUpdateState::DownloadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.downloadUrl = c.downloadUrl;
        server.feedVersion = c.feedVersion;
        OVGTKUpdateManager manager(c.feedUrl, signer.PublicKey());
        manager.CheckForUpdate(true, [] {});
        ASSERT_TRUE(update_test::RunUntilSettled(manager));
        EXPECT_EQ(manager.GetState(), c.expected);
        if (c.expected == OVUpdateState::ReadyToInstall) {
            EXPECT_EQ(shell_test::ReadBytes(manager.GetInstallerPath()), server.package);
            manager.CancelDownload();
        }
        EXPECT_TRUE(update_test::Names(data.Path() + "/Updates").empty());
    }
    gHttpManager = previous;
}
