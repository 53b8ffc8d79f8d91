// The download threads against a real loopback server: progress, resume,
// stop, and the endings that must not pass for a saved movie.
#include <gtest/gtest.h>

#include <windows.h>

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

TEST_F(Download, FiveThousandBytesArriveInPiecesOf2048WithTheirProcessTexts) {
  const std::string body = MovieBytes(5000);
  server.Serve("/clip.swf", Movie(body));

  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target));

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Completed);
  EXPECT_EQ(run.result.position, 5000);
  EXPECT_EQ(run.progress, (std::vector<Progress>{{0, 1}, {2048, 5000}, {4096, 5000}, {5000, 5000}}));
  std::vector<std::string> texts;
  for (const Progress& p : run.progress) texts.push_back(ProgressText(p.position, p.end));
  EXPECT_EQ(texts, (std::vector<std::string>{"Connecting to remote server ... ", "40 %(Total: 4 Kb)",
                                             "81 %(Total: 4 Kb)", "100 %(Total: 4 Kb)"}));
  EXPECT_EQ(run.statusTexts, std::vector<std::string>{"Initialize downloading process ..."});
  EXPECT_EQ(ReadFileBytes(target), body);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].method, "GET");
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

TEST_F(Download, StopDuringTheTransferKeepsTheFullSizeWithTheReceivedPrefix) {
  const std::string body = MovieBytes(64 * 1024);
  server.Serve("/clip.swf", Movie(body, HttpReply::Ending::PauseHalfway));

  const DownloadRun run = RunDownload(Request(server.Url("/clip.swf"), target),
                                      [&](THTTPGetFileThread& download, const Progress& p) {
                                        if (p.position < 32 * 1024) return;
                                        download.Stop();
                                        server.ReleasePaused();
                                      });

  EXPECT_EQ(run.result.outcome, TDownloadOutcome::Stopped);
  const int64_t reached = run.progress.back().position;
  EXPECT_GE(reached, 32 * 1024);
  EXPECT_LT(reached, 64 * 1024);
  EXPECT_EQ(run.result.position, reached);
  const std::string file = ReadFileBytes(target);
  ASSERT_EQ(file.size(), body.size());
  EXPECT_EQ(file.substr(0, reached), body.substr(0, reached));
  EXPECT_EQ(file.substr(reached), std::string(body.size() - reached, '\0'));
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

}  // namespace
