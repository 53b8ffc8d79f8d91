// The download threads against a real loopback server: progress, resume,
// stop, and the endings that must not pass for a saved movie.
#include <gtest/gtest.h>

#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <string>
#include <vector>

#include "downloads/DownloadManager.h"
#include "downloads/downloadRules.h"
#include "tests/downloads/DownloadHarness.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"

using testsupport::HttpReply;
using testsupport::HttpServer;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

bool FileExists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Whether WinInet's cache holds an entry for `url`.
bool Cached(const std::string& url) {
  DWORD size = 0;
  return GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size) || GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

HttpReply Movie(const std::string& body, HttpReply::Ending ending = HttpReply::Ending::Complete,
                bool withLength = true) {
  HttpReply reply = HttpReply::Page(body, "application/x-shockwave-flash");
  reply.ending = ending;
  reply.sendContentLength = withLength;
  return reply;
}

class Download : public ::testing::Test {
 protected:
  HttpServer server;
  testsupport::TempDir dir;
  const std::string target = dir.file("clip.swf");
};

// Every reported position is new, lies within the block, and the last one
// is where the download ended.
void ExpectExactProgress(const DownloadRun& run, int64_t end) {
  ASSERT_FALSE(run.progress.empty());
  EXPECT_EQ(run.progress.front(), (Progress{0, 1}));
  for (size_t i = 1; i < run.progress.size(); ++i) {
    EXPECT_GT(run.progress[i].position, i > 1 ? run.progress[i - 1].position : 0);
    EXPECT_EQ(run.progress[i].end, end);
  }
  if (run.progress.size() > 1) {
    EXPECT_EQ(run.progress.back().position, run.result.position);
  }
}

TEST_F(Download, FiveThousandBytesArriveInOnePieceWithTheirProcessTextsAndNoCachedCopy) {
  const std::string body = MovieBytes(5000);
  server.Serve("/clip.swf", Movie(body));

  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target));

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Completed);
  EXPECT_EQ(run.result.position, 5000);
  EXPECT_EQ(run.progress, (std::vector<Progress>{{0, 1}, {5000, 5000}}));
  std::vector<std::string> texts;
  for (const Progress& p : run.progress) texts.push_back(ProgressText(p.position, p.end));
  EXPECT_EQ(texts, (std::vector<std::string>{"Connecting to remote server ... ", "100 %(Total: 4 Kb)"}));
  EXPECT_EQ(run.statusTexts, std::vector<std::string>{"Initialize downloading process ..."});
  EXPECT_EQ(ReadFileBytes(target), body);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "GET");
  EXPECT_FALSE(Cached(server.Url("/clip.swf")));
}

TEST_F(Download, ResumeAt4096WritesOnePieceOf904IntoTheExistingFile) {
  const std::string body = MovieBytes(5000);
  server.Serve("/clip.swf", Movie(body));
  // What an interrupted first run left: the prefix, then the unfilled tail.
  WriteFileBytes(target, body.substr(0, 4096) + std::string(904, '\0'));

  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target, 4096));

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Completed);
  EXPECT_EQ(run.progress, (std::vector<Progress>{{0, 1}, {5000, 5000}}));
  EXPECT_EQ(ReadFileBytes(target), body);
  // Resume skips within the whole response; nothing asks for a range.
  EXPECT_EQ(server.Requests().at(0).Header("Range"), "");
}

TEST_F(Download, AResumePositionAtTheEndReadsNothingAndCompletes) {
  const std::string body = MovieBytes(5000);
  server.Serve("/clip.swf", Movie(body));
  WriteFileBytes(target, body);

  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target, 5000));

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Completed);
  EXPECT_EQ(run.progress, (std::vector<Progress>{{0, 1}}));
  EXPECT_EQ(ReadFileBytes(target), body);
}

TEST_F(Download, ALargeBodyIsReportedAtMostTenTimesASecondAndOnceAtTheEnd) {
  const std::string body = MovieBytes(8 << 20);
  server.Serve("/clip.swf", Movie(body));

  const auto began = std::chrono::steady_clock::now();
  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Completed);
  ExpectExactProgress(run, body.size());
  EXPECT_EQ(run.progress.back(), (Progress{8 << 20, 8 << 20}));
  // The clock the pacing reads ticks coarsely: allow for its steps.
  EXPECT_LE(run.progress.size(), 3 + static_cast<size_t>(took.count() / 80));
  EXPECT_TRUE(ReadFileBytes(target) == body);
}

TEST_F(Download, StopDuringTheTransferKeepsTheFullSizeWithTheReceivedPrefix) {
  const std::string body = MovieBytes(1 << 20);
  server.Serve("/clip.swf", Movie(body, HttpReply::Ending::PauseHalfway));

  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target),
                                      [&](THTTPGetFileThread& download, const Progress& p) {
                                        if (p.position == 0) return;
                                        download.Stop();
                                        server.ReleasePaused();
                                      });

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Stopped);
  // Nothing is posted once stopped; the position may be past the last message.
  const int64_t reached = run.result.position;
  EXPECT_GE(reached, run.progress.back().position);
  EXPECT_GT(reached, 0);
  EXPECT_LT(reached, static_cast<int64_t>(body.size()));
  const std::string file = ReadFileBytes(target);
  ASSERT_EQ(file.size(), body.size());
  EXPECT_TRUE(file.substr(0, reached) == body.substr(0, reached));
  // A piece read as the stop came may still have been written after it.
  size_t filled = reached;
  while (filled < file.size() && file[filled] == body[filled]) ++filled;
  EXPECT_TRUE(file.substr(filled) == std::string(body.size() - filled, '\0'));
}

TEST_F(Download, AnExplicitPortIsTheOneConnectedTo) {
  // Every other test connects to the server's own port too; this one shows
  // that the port is not part of the host name sent.
  server.Serve("/clip.swf", Movie("movie"));
  EXPECT_EQ(RunDownload(Request("http://" + server.HostPort() + "/clip.swf", target)).result.outcome,
            TDownloadOutcome::Completed);
  EXPECT_EQ(server.Requests().at(0).Header("Host"), server.HostPort());
}

TEST_F(Download, FailuresEndAsFailedAndMakeNoFile) {
  server.Serve("/missing.swf", HttpReply::Status(404, "Not Found"));
  server.Serve("/broken.swf", HttpReply::Status(500, "Internal Server Error"));
  server.Serve("/forbidden.swf", HttpReply::Status(403, "Forbidden"));
  // A client that speaks TLS sends no request head; do not wait long for one.
  server.SetHeadTimeout(std::chrono::milliseconds(300));
  const std::string closed = "http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/a.swf";
  struct Case {
    const char* what;
    TDownloadInfo info;
  };
  TDownloadInfo twoBlocks = Request(server.Url("/missing.swf"), target);
  twoBlocks.BlockCount = 2;
  const Case cases[] = {
      {"404", Request(server.Url("/missing.swf"), target)},
      {"500", Request(server.Url("/broken.swf"), target)},
      {"403", Request(server.Url("/forbidden.swf"), target)},
      {"nothing listens", Request(closed, target)},
      {"https speaks TLS", Request("https://" + server.HostPort() + "/clip.swf", target)},
      {"not http", Request("ftp://" + server.HostPort() + "/clip.swf", target)},
      {"no target name", Request(server.Url("/missing.swf"), "")},
      {"two blocks", twoBlocks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DownloadRun run = RunDownload(c.info);
    EXPECT_EQ(run.result.outcome, TDownloadOutcome::Failed);
    EXPECT_FALSE(run.result.endedEarly);
    EXPECT_FALSE(FileExists(target));
  }
  // The https address reached the server, but never as plain HTTP.
  EXPECT_EQ(server.RequestCount("/clip.swf"), 0);
}

TEST_F(Download, ABodyWithoutSizeIsReadUntilTheServerEndsIt) {
  const std::string body = MovieBytes(10000);
  server.Serve("/clip.swf", Movie(body, HttpReply::Ending::Complete, false));
  // A longer file of the same name keeps no stale tail.
  WriteFileBytes(target, std::string(20000, 'x'));

  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target));

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Completed);
  EXPECT_EQ(ReadFileBytes(target), body);
  EXPECT_EQ(run.progress.back(), (Progress{10000, 0}));
  EXPECT_EQ(ProgressText(run.progress.back().position, run.progress.back().end), "9 Kb received");
}

TEST_F(Download, ABodyCutShortFailsWithThePositionReached) {
  const std::string body = MovieBytes(10000);
  server.Serve("/clip.swf", Movie(body, HttpReply::Ending::CloseEarly));

  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target));

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Failed);
  EXPECT_TRUE(run.result.endedEarly);
  EXPECT_EQ(run.result.position, 5000);
  const std::string file = ReadFileBytes(target);
  ASSERT_EQ(file.size(), 10000u);  // allocated at the announced size
  EXPECT_EQ(file.substr(0, 5000), body.substr(0, 5000));
}

TEST_F(Download, AServerThatGoesQuietEndsTheDownloadAfterTheReceiveTimeout) {
  const std::string body = MovieBytes(20000);
  constexpr DWORD kTimeoutMs = 400;
  const auto reply = [&](HttpReply::Ending ending, size_t cutAt, bool withLength = true) {
    HttpReply r = Movie(body, ending, withLength);
    r.cutAt = cutAt;
    return r;
  };
  struct Case {
    const char* what;
    HttpReply reply;
    bool fileMade;
    bool resumable;  // the position reached is kept for the next start
    int32_t position;
  };
  const Case cases[] = {
      {"accepts and sends nothing", reply(HttpReply::Ending::Silent, 0), false, false, 0},
      {"head only", reply(HttpReply::Ending::Stall, 0), true, true, 0},
      {"stops after 3000 bytes", reply(HttpReply::Ending::Stall, 3000), true, true, 3000},
      {"stops after 3000 bytes, no size", reply(HttpReply::Ending::Stall, 3000, false), true, false, 3000},
      {"reset after 3000 bytes", reply(HttpReply::Ending::Reset, 3000), true, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(target.c_str());
    server.Serve("/clip.swf", c.reply);
    const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target), {}, kTimeoutMs);
    EXPECT_EQ(run.result.outcome, TDownloadOutcome::Failed);
    EXPECT_EQ(run.result.endedEarly, c.resumable);
    ExpectExactProgress(run, c.reply.sendContentLength ? 20000 : 0);
    // A reset may arrive before the bytes sent ahead of it are read.
    if (c.position >= 0) {
      EXPECT_EQ(run.result.position, c.position);
    }
    EXPECT_LE(run.result.position, 3000);
    EXPECT_EQ(FileExists(target), c.fileMade);
    if (c.fileMade) {
      EXPECT_TRUE(ReadFileBytes(target).substr(0, run.result.position) == body.substr(0, run.result.position));
    }
  }
}

TEST_F(Download, ASlowBodyIsReadAsItComesAndCompletes) {
  HttpReply slow = Movie(MovieBytes(6000));
  slow.ending = HttpReply::Ending::Slow;
  slow.slowPiece = 1000;
  slow.slowPause = std::chrono::milliseconds(150);
  server.Serve("/clip.swf", slow);

  // Pauses shorter than the receive timeout are no stall.
  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target), {}, 1000);

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Completed);
  ExpectExactProgress(run, 6000);
  EXPECT_GE(run.progress.size(), 4u);  // pieces reported as they arrived, not only at the end
  EXPECT_TRUE(ReadFileBytes(target) == slow.body);
}

}  // namespace
