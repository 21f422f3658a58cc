// The browser build as an app a phone keeps (build/web and
// build/bramblebeat-web.zip, made by scripts/web), in Debian's headless
// Chromium served over HTTP from the local host. The page is installable (no
// installability errors), its manifest names the game, shows it standalone or
// fullscreen on black at any orientation, with icons of the sizes it states;
// a service worker controls the page once it has loaded. A new version of the
// page (one file changed, the worker written again by scripts/web) is fetched
// while the old one runs and used from the next start, the old cache gone;
// with the server stopped, a reload shows the title as the desktop's golden
// picture and Enter starts the play, heard. The zip holds at its top, index.html
// first, exactly the files the page loads (its requests over the DevTools
// protocol, its service worker and the icons its manifest names), each as
// in the page's folder, and the worker keeps all of them but itself; the same
// files make the same zip whatever their times and modes. Skipped, saying
// why, when Chromium cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "browser.h"
#include "harness/audio.h"
#include "harness/game_process.h"
#include "harness/golden.h"
#include "harness/player.h"
#include "harness/pulse_server.h"
#include "page.h"

namespace web {
namespace {

namespace fs = std::filesystem;
using e2e::Clock;
using e2e::RgbImage;

constexpr int pageWidth = 720;
constexpr int pageHeight = 568;
constexpr milliseconds loadTimeout{30000};
// A worker installs by fetching every file of the page.
constexpr milliseconds workerTimeout{20000};

const fs::path pageFolder = BRAMBLEBEAT_WEB_PAGE_DIR;
const fs::path builtZip = pageFolder.parent_path() / "bramblebeat-web.zip";

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ZipEntry {
  std::string name;
  std::uint32_t size = 0;  // uncompressed
};

// The entries of a zip's central directory, in their order; nothing when the
// file has no end-of-directory record.
std::vector<ZipEntry> zipEntries(const fs::path& path) {
  const std::string zip = readBytes(path);
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(zip[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(zip[at + 1])) << 8U;
  };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16U; };
  const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > zip.size()) return {};
  std::vector<ZipEntry> entries;
  std::size_t at = u32(end + 16);
  for (std::uint32_t i = 0; i < u16(end + 10); ++i) {
    if (at + 46 > zip.size() || zip.compare(at, 4, "PK\x01\x02", 4) != 0) return {};
    const std::size_t nameLength = u16(at + 28);
    entries.push_back({zip.substr(at + 46, nameLength), u32(at + 24)});
    at += 46 + nameLength + u16(at + 30) + u16(at + 32);
  }
  return entries;
}

// scripts/web with `arguments` (one of its single steps); true when it ends with status 0.
bool runWebScript(const std::vector<std::string>& arguments) {
  e2e::ProcessOptions options;
  options.argv = {(e2e::checkoutRoot() / "scripts" / "web").string()};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  e2e::Process script(options);
  const auto status = script.waitExit(milliseconds(60000));
  return status.has_value() && status->cleanExit();
}

// The hash the worker in `folder` keeps its files under.
std::string workerHash(const fs::path& folder) {
  const std::string worker = readBytes(folder / "service-worker.js");
  std::smatch match;
  return std::regex_search(worker, match, std::regex("contentHash = '([0-9a-f]+)'")) ? match[1].str() : "";
}

// The script of the worker that controls the page ("" for none).
std::string controllingWorker(Browser& browser) {
  return browser.evaluate("navigator.serviceWorker.controller ? navigator.serviceWorker.controller.scriptURL : ''")
      .get<std::string>();
}

// Every file in the page's caches, by its address, with its size in bytes.
json keptFiles(Browser& browser) {
  return browser.evaluate(
      "(async () => { const kept = {}; for (const name of await caches.keys()) {"
      " const cache = await caches.open(name); for (const request of await cache.keys())"
      " kept[request.url] = (await (await cache.match(request)).blob()).size; } return kept; })()");
}

// Whether a version of the page's worker is installed and waiting to take
// over (or taking over), or there is none at all, as the browser's
// ServiceWorker events last told.
bool versionWaiting(Browser& browser) {
  browser.drain();
  std::map<std::string, std::string> statuses;  // by version
  for (const json& update : browser.events("ServiceWorker.workerVersionUpdated")) {
    for (const json& version : update.value("versions", json::array())) {
      statuses[version.value("versionId", "")] = version.value("status", "");
    }
  }
  return statuses.empty() || std::ranges::any_of(statuses, [](const auto& version) {
           return version.second == "installed" || version.second == "activating";
         });
}

RgbImage waitForTitle(Browser& browser, const std::string& what) {
  return waitForCanvas(
      browser, what, [](const RgbImage& c) { return e2e::titleShown(c, 0); }, loadTimeout);
}

std::string listed(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += " " + name;
  return text;
}

TEST(WebApp, TheZipHoldsAtItsTopTheFilesThePageLoadsWhichItsWorkerKeeps) {
  e2e::PulseServer audio;
  std::string why;
  auto browser = Browser::start(pageWidth, pageHeight, audio, why);
  if (!browser) GTEST_SKIP() << "Chromium cannot start, so the browser build is not tested: " << why;
  const PageServer server(pageFolder.string());
  browser->keepEvents("Network.requestWillBeSent");
  browser->call("Network.enable");
  browser->open(server.url() + "index.html");
  ASSERT_TRUE(e2e::titleShown(waitForTitle(*browser, "app-zip-title"), 0)) << "the title did not come up";
  std::string worker;
  ASSERT_TRUE(e2e::pollUntil(workerTimeout, [&] { return !(worker = controllingWorker(*browser)).empty(); }))
      << "no service worker controls the page";
  const json manifest = json::parse(browser->call("Page.getAppManifest").value("data", std::string("{}")));
  browser->drain();

  // What the page loads: its requests, its worker, and the icons its manifest
  // names, which the browser loads as it installs the page (here only the one
  // it would show); each as a path under the page's folder.
  std::set<std::string> loaded;
  std::set<std::string> elsewhere;
  const auto load = [&](std::string url) {
    if (url.starts_with("blob:") || url.starts_with("data:")) return;  // made by the page itself
    if (!url.starts_with(server.url())) {
      elsewhere.insert(url);
      return;
    }
    url.erase(0, server.url().size());
    loaded.insert(url.substr(0, url.find_first_of("?#")));
  };
  for (const json& request : browser->events("Network.requestWillBeSent")) {
    load(request.value("request", json::object()).value("url", ""));
  }
  load(worker);
  for (const json& icon : manifest.value("icons", json::array())) load(server.url() + icon.value("src", ""));
  EXPECT_EQ(listed(elsewhere), "") << "the page loads files from another place";

  const std::vector<ZipEntry> entries = zipEntries(builtZip);
  ASSERT_FALSE(entries.empty()) << builtZip << " is not a zip";
  EXPECT_EQ(entries.front().name, "index.html") << "the zip does not start with index.html";
  std::set<std::string> zipped;
  for (const ZipEntry& entry : entries) {
    SCOPED_TRACE(entry.name);
    const fs::path name(entry.name);
    EXPECT_TRUE(name.is_relative() && entry.name.find('\\') == std::string::npos &&
                std::find(name.begin(), name.end(), "..") == name.end())
        << "not a relative path inside the zip";
    EXPECT_TRUE(zipped.insert(entry.name).second) << "zipped twice";
    std::error_code error;
    EXPECT_EQ(entry.size, fs::file_size(pageFolder / name, error)) << "not the page's file";
  }
  EXPECT_EQ(listed(zipped), listed(loaded)) << "the zip's files (left) are not the ones the page loads (right)";

  // The worker keeps every one of them but its own script, which the browser keeps.
  const json kept = keptFiles(*browser);
  std::set<std::string> keptNames;
  std::uintmax_t keptBytes = 0;
  for (const auto& [url, size] : kept.items()) {
    keptNames.insert(url.starts_with(server.url()) ? url.substr(server.url().size()) : url);
    keptBytes += size.get<std::uintmax_t>();
  }
  std::set<std::string> expectedKept = loaded;
  expectedKept.erase(fs::path(worker).filename().string());
  EXPECT_EQ(listed(keptNames), listed(expectedKept)) << "the worker keeps (left) not what the page loads (right)";
  std::printf("the zip: %ju bytes, %zu files; the service worker keeps %zu files, %ju bytes\n",
              static_cast<std::uintmax_t>(fs::file_size(builtZip)), entries.size(), keptNames.size(), keptBytes);
  ::testing::Test::RecordProperty("zip_bytes", std::to_string(fs::file_size(builtZip)));
  ::testing::Test::RecordProperty("kept_bytes", std::to_string(keptBytes));
  for (const std::string& error : browser->errors()) ADD_FAILURE() << "the page reported: " << error;
}

TEST(WebApp, TheSameFilesMakeTheSameZip) {
  // Two copies of the page, the second's files a day older and of other
  // modes: only their contents are the same.
  const e2e::TempDir dir("bramblebeat-web-zip");
  fs::copy(pageFolder, dir / "one", fs::copy_options::recursive);
  fs::copy(pageFolder, dir / "two", fs::copy_options::recursive);
  for (const auto& file : fs::directory_iterator(dir / "two")) {
    fs::last_write_time(file.path(), fs::last_write_time(file.path()) - std::chrono::hours(24));
    fs::permissions(file.path(), fs::perms::owner_exec | fs::perms::group_write, fs::perm_options::add);
  }
  ASSERT_TRUE(runWebScript({"zip", (dir / "one").string(), (dir / "one.zip").string()}));
  ASSERT_TRUE(runWebScript({"zip", (dir / "two").string(), (dir / "two.zip").string()}));
  const std::string one = readBytes(dir / "one.zip");
  EXPECT_FALSE(one.empty());
  EXPECT_TRUE(one == readBytes(dir / "two.zip")) << "the same files made two different zips";
  EXPECT_TRUE(one == readBytes(builtZip)) << "scripts/web's zip differs from one made of the page's files";
}

TEST(WebApp, InstallsPlaysWithoutTheNetworkAndTakesANewVersionAtTheNextStart) {
  e2e::PulseServer audio;
  const e2e::TempDir dir("bramblebeat-web-app");
  e2e::Recorder recorder(audio, dir / "recording.raw");
  ASSERT_TRUE(recorder.waitUntilRecording()) << "parec recorded nothing";
  std::string why;
  auto browser = Browser::start(pageWidth, pageHeight, audio, why);
  if (!browser) GTEST_SKIP() << "Chromium cannot start, so the browser build is not tested: " << why;
  // A copy of the page, which becomes its next version in place: the same
  // origin. Its files are an hour old, as a version built before the next is
  // (the server, and so the browser, tell a file's age to the second).
  const fs::path served = dir / "page";
  fs::copy(pageFolder, served, fs::copy_options::recursive);
  for (const auto& file : fs::directory_iterator(served)) {
    fs::last_write_time(file.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  auto server = std::make_unique<PageServer>(served.string());
  const std::string page = server->url() + "index.html";
  browser->open(page);
  ASSERT_TRUE(e2e::titleShown(waitForTitle(*browser, "app-first-title"), 0)) << "the title did not come up";

  // Installable, and named, shown and coloured as the game.
  const json installability = browser->call("Page.getInstallabilityErrors");
  EXPECT_EQ(installability.value("installabilityErrors", json::array()), json::array()) << installability.dump();
  const json manifest = json::parse(browser->call("Page.getAppManifest").value("data", std::string("{}")));
  EXPECT_EQ(manifest.value("name", ""), "Bramblebeat");
  EXPECT_EQ(manifest.value("short_name", ""), "Bramblebeat");
  EXPECT_TRUE(manifest.value("display", "") == "standalone" || manifest.value("display", "") == "fullscreen")
      << manifest.value("display", "");
  EXPECT_EQ(manifest.value("orientation", ""), "any") << "the picture fits a screen either way up";
  EXPECT_EQ(manifest.value("background_color", ""), "#000000");
  EXPECT_EQ(manifest.value("theme_color", ""), "#000000");
  std::set<std::string> iconSizes;
  for (const json& icon : manifest.value("icons", json::array())) {
    const std::string sizes = icon.value("sizes", "");
    iconSizes.insert(sizes);
    const auto picture = e2e::loadPng(served / icon.value("src", ""));
    ASSERT_TRUE(picture.has_value()) << icon.dump();
    EXPECT_EQ(std::to_string(picture->width()) + "x" + std::to_string(picture->height()), sizes) << icon.dump();
  }
  EXPECT_EQ(listed(iconSizes), listed({"192x192", "512x512"}));

  ASSERT_TRUE(e2e::pollUntil(workerTimeout, [&] { return !controllingWorker(*browser).empty(); }))
      << "no service worker controls the page after its first load";
  const std::string firstHash = workerHash(served);
  const std::string origin = server->url();
  const auto cacheName = [&](const std::string& hash) { return "bramblebeat " + origin + " " + hash; };
  const auto cacheNames = [&] { return browser->evaluate("caches.keys()"); };
  EXPECT_EQ(cacheNames(), json::array({cacheName(firstHash)}));

  // The next version: index.html changed, the worker written again.
  const std::string marker = R"(<meta name="page-version" content="next">)";
  {
    std::string index = readBytes(served / "index.html");
    index.insert(index.find("</head>"), marker + "\n");
    std::ofstream(served / "index.html", std::ios::binary | std::ios::trunc) << index;
  }
  ASSERT_TRUE(runWebScript({"worker", served.string()}));
  const std::string nextHash = workerHash(served);
  ASSERT_NE(nextHash, firstHash) << "a changed file left the worker's hash as it was";
  const auto nextVersionShown = [&] {
    return browser->evaluate("document.querySelector('meta[name=page-version]') !== null").get<bool>();
  };
  // Opened again with the network there: the new version is fetched and
  // waits, while this start still runs the old one.
  browser->open(page);
  const auto newVersionWaits = [&] {
    return browser->evaluate("navigator.serviceWorker.getRegistration().then(r => !!(r && r.waiting))").get<bool>();
  };
  EXPECT_TRUE(e2e::pollUntil(workerTimeout, newVersionWaits)) << "the new version was not fetched";
  // A moment for a worker that would take over at once to do so.
  std::this_thread::sleep_for(milliseconds(1000));
  EXPECT_TRUE(newVersionWaits()) << "the new version took over while the old one ran";
  EXPECT_EQ(browser->evaluate("caches.has('" + cacheName(firstHash) + "')"), true)
      << "the running version's cache went while it ran";
  EXPECT_FALSE(nextVersionShown());
  // The next start (the page closed, then opened again) runs the new
  // version, and only its cache is left.
  browser->reopenTab(pageWidth, pageHeight);
  // The browser's own account of the workers: the page's tab gone, the
  // waiting version takes over.
  browser->keepEvents("ServiceWorker.workerVersionUpdated");
  browser->call("ServiceWorker.enable");
  EXPECT_TRUE(e2e::pollUntil(workerTimeout, [&] { return !versionWaiting(*browser); }))
      << "the new version still waits with the page closed";
  browser->open(page);
  EXPECT_TRUE(nextVersionShown()) << "the next start did not run the new version";
  EXPECT_TRUE(e2e::pollUntil(workerTimeout, [&] { return cacheNames() == json::array({cacheName(nextHash)}); }))
      << "the caches are " << cacheNames().dump() << ", not the new version's alone";

  // No network: the page and the game come from the worker's cache.
  server.reset();
  browser->open(page);
  ASSERT_TRUE(nextVersionShown()) << "the page did not open with the server stopped";
  const RgbImage title = waitForTitle(*browser, "app-offline-title");
  ASSERT_TRUE(e2e::titleShown(title, 0)) << "the title did not come up with the server stopped";
  EXPECT_EQ(e2e::differenceFromGolden(title, "title"), std::nullopt);
  const auto entered = Clock::now();
  press(*browser, "Enter");
  ASSERT_TRUE(waitForSongStart(*browser)) << "no song started after Enter with the server stopped";
  e2e::sleepUntil(e2e::after(entered, 3.0));
  const auto listened = Clock::now();
  EXPECT_EQ(audioStates(*browser), "running");
  browser->drain();
  for (const std::string& error : browser->errors()) ADD_FAILURE() << "the page reported: " << error;
  browser.reset();
  recorder.stop();
  const std::vector<float> heard = e2e::mono(e2e::Sound{audio.rate(), audio.channels(), recorder.samples()});
  const auto from = static_cast<std::size_t>(recorder.frameAt(entered).value_or(0));
  const auto to = static_cast<std::size_t>(recorder.frameAt(listened).value_or(0));
  EXPECT_GT(e2e::rms(heard, from, to), 1e-3) << "the song was not heard with the server stopped";
}

}  // namespace
}  // namespace web
