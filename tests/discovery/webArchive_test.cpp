// Movies out of web archives: WARCs written by wget against a loopback site,
// WARC records written here for the forms wget does not write, a HAR file,
// and archives cut at every record and inside each.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "discovery/webArchive.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

using testsupport::HttpReply;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Two movies are equal when both url and size match, so gtest can compare whole lists; PrintTo
// makes a failing list readable.
bool operator==(const ArchivedMovie& a, const ArchivedMovie& b) { return a.url == b.url && a.size == b.size; }
void PrintTo(const ArchivedMovie& movie, std::ostream* out) { *out << movie.url << " (" << movie.size << " bytes)"; }

namespace {

using Movies = std::vector<ArchivedMovie>;

// A movie's bytes: the signature, then something of the given length.
std::string movieBytes(const char* signature, size_t size) {
  // After the signature, byte i is i*7+3 cut to a char, so the bytes change from place to place.
  // With "FWS" and size 5, bytes 24 and 31 follow, and the length is exactly size.
  std::string bytes(signature);
  for (size_t i = bytes.size(); i < size; ++i) bytes += static_cast<char>(i * 7 + 3);
  return bytes;
}

// One gzip member.
std::string gzipMember(const std::string& bytes) {
  z_stream stream{};
  // Passing 16 + MAX_WBITS makes zlib write a gzip header and trailer. deflateBound plus a margin
  // lets one Z_FINISH call end the member, and the result is trimmed to total_out.
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string warcRecord(const std::string& type, const std::string& uri, const std::string& block,
                       const std::string& extraFields = "") {
  // Content-Length counts only the block. The CRLF pair after the block separates it from the next
  // record, and the record ID is built from the block size.
  return "WARC/1.0\r\nWARC-Type: " + type + "\r\nWARC-Target-URI: " + uri +
         "\r\nWARC-Record-ID: <urn:uuid:" + std::to_string(block.size()) + ">\r\n" + extraFields +
         "Content-Length: " + std::to_string(block.size()) + "\r\n\r\n" + block + "\r\n\r\n";
}

std::string httpResponse(const std::string& contentType, const std::string& body, int status = 200) {
  // The reason phrase is always "X", and Content-Length equals the body's size.
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class WebArchive : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir.file(name);
    WriteFileBytes(path, bytes);
    return path;
  }

  // Cuts the archive at the start of each record and in the middle of each:
  // at a start the earlier records list as a whole archive; inside a record
  // the error names it and keeps what came before. `pieces` are the records
  // as they are stored (plain or one gzip member each).
  void ExpectCutsAreReported(const std::vector<std::string>& pieces) {
    // whole grows by one piece per pass, so before is the listing of every complete record ahead
    // of the one being cut. With no earlier records it is empty, and the empty file is not listed.
    std::string whole;
    for (size_t record = 0; record < pieces.size(); ++record) {
      const std::string path = Write("cut.warc", whole);
      const Movies before = whole.empty() ? Movies{} : ListArchivedMovies(path);
      const std::string& piece = pieces[record];
      // Just after the first line, halfway, and just before the last byte of
      // the block (which an empty block does not have).
      std::vector<size_t> cuts = {10, piece.size() / 2};
      // For a non-empty block, size - 5 keeps all of the block except its last byte, because the
      // final four bytes are the CRLF pair. With an empty block that cut would fall in the
      // header's ending, so it is skipped.
      if (piece.find("Content-Length: 0\r\n") == std::string::npos) cuts.push_back(piece.size() - 5);
      for (size_t cut : cuts) {
        Write("cut.warc", whole + piece.substr(0, cut));
        try {
          ListArchivedMovies(path);
          ADD_FAILURE() << "a cut inside record " << record + 1 << " at " << cut << " went unnoticed";
        } catch (const TArchiveError& error) {
          // Records are numbered from 1 in the message, and readBefore holds the movies from the
          // complete records.
          EXPECT_NE(std::string(error.what()).find("record " + std::to_string(record + 1)), std::string::npos)
              << error.what();
          EXPECT_EQ(error.readBefore(), before) << error.what();
        }
      }
      whole += piece;
    }
  }

  testsupport::TempDir dir;
};

}  // namespace

TEST_F(WebArchive, FindsMoviesByContentTypeOrFirstBytesInHandWrittenRecords) {
  // Each movie kind is built from its signature: FWS, CWS and ZWS.
  const std::string fws = movieBytes("FWS", 300), cws = movieBytes("CWS", 5000), zws = movieBytes("ZWS", 70);
  // Chunks of 0x10, 0xfd0 and the rest (0x3a8) bytes.
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain\r\n\r\n" +
                              std::string("10;ext=1\r\n") + cws.substr(0, 0x10) + "\r\nFD0\r\n" +
                              cws.substr(0x10, 0xfd0) + "\r\n3a8\r\n" + cws.substr(0x10 + 0xfd0) +
                              "\r\n0\r\nTrailer: x\r\n\r\n";
  // Only three records hold movies: the Flash response, the chunked body and the ZWS resource. The
  // page, the 404 response, the record marked WARC-Truncated, the revisit and the warcinfo record
  // add nothing, and the chunked record's angle brackets are stripped from its address.
  const std::vector<std::string> records = {
      warcRecord("warcinfo", "", "software: test\r\n"),
      warcRecord("response", "http://h/Movies/A.swf?v=1", httpResponse("application/x-shockwave-flash", fws)),
      warcRecord("response", "http://h/page.html", httpResponse("text/html", "<embed src=A.swf>")),
      warcRecord("response", "<http://h/chunked.bin>", chunked),
      warcRecord("resource", "http://h/z", zws, "Content-Type: application/octet-stream\r\n"),
      warcRecord("response", "http://h/missing.swf", httpResponse("application/x-shockwave-flash", "gone", 404)),
      warcRecord("response", "http://h/cut.swf", httpResponse("application/x-shockwave-flash", fws),
                 "WARC-Truncated: length\r\n"),
      warcRecord("revisit", "http://h/Movies/A.swf?v=1", "HTTP/1.1 200 OK\r\n\r\n"),
  };
  std::string plain, gzip;
  for (const std::string& record : records) {
    plain += record;
    gzip += gzipMember(record);
  }
  const Movies expected = {{"http://h/Movies/A.swf?v=1", 300}, {"http://h/chunked.bin", 5000}, {"http://h/z", 70}};
  // The plain file and the file of one gzip member per record must list and extract the same
  // results.
  for (const std::string& path : {Write("a.warc", plain), Write("a.warc.gz", gzip)}) {
    ASSERT_EQ(ListArchivedMovies(path), expected) << path;
    ExtractArchivedMovie(path, expected[1], dir.file("out.swf"));
    EXPECT_EQ(ReadFileBytes(dir.file("out.swf")), cws);
  }

  // Several at once, in one pass; a movie the archive lacks is named.
  const std::string gz = dir.file("a.warc.gz");
  // Targets pair with output paths by position, and here they come in a different order than in
  // the archive.
  ExtractArchivedMovies(gz, {expected[2], expected[0]}, {dir.file("z.swf"), dir.file("a.swf")});
  EXPECT_EQ(ReadFileBytes(dir.file("z.swf")), zws);
  EXPECT_EQ(ReadFileBytes(dir.file("a.swf")), fws);
  try {
    // The z record holds 70 bytes, so asking for 71 finds nothing. The error names the address,
    // and neither the output file nor its .part file is left behind.
    ExtractArchivedMovie(gz, {"http://h/z", 71}, dir.file("none.swf"));
    FAIL() << "a size the archive does not hold must fail";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("http://h/z"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.swf")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.swf.part")));

  ExpectCutsAreReported(records);
  std::vector<std::string> members;
  for (const std::string& record : records) members.push_back(gzipMember(record));
  // The same cuts are applied to gzip members, where they fall inside compressed data.
  ExpectCutsAreReported(members);
}

TEST_F(WebArchive, RefusesWhatIsNoArchiveAndLyingRecords) {
  std::string damagedGzip = gzipMember(warcRecord("resource", "http://h/a", "abc"));
  // A gzip trailer is a 4-byte CRC-32 followed by a 4-byte length, so size - 8 is the first byte
  // of the CRC.
  damagedGzip[damagedGzip.size() - 8] ^= 0x55;  // the check sum
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not an archive", "<html></html>", "neither a WARC file nor a HAR file"},
      {"no length", "WARC/1.0\r\nWARC-Type: resource\r\n\r\nabc", "record 1: its Content-Length is missing"},
      {"longer than the file", "WARC/1.0\r\nWARC-Type: resource\r\nWARC-Target-URI: http://h/a\r\nContent-Length: 999\r\n\r\nabc",
       "record 1 (http://h/a): the file ends inside the record"},
      {"no record at the next place", warcRecord("resource", "http://h/a", "abc") + "junk\r\n", "record 2: no WARC record"},
      {"bad chunk", warcRecord("response", "http://h/c", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
       "record 1 (http://h/c): its chunked content has a bad chunk size"},
      {"damaged gzip", damagedGzip, "gzip data is damaged"},
  };
  for (const auto& c : cases) {
    try {
      ListArchivedMovies(Write("bad.warc", c.bytes));
      ADD_FAILURE() << c.name;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
    }
  }
  // A file that does not exist also throws std::runtime_error.
  EXPECT_THROW(ListArchivedMovies(dir.file("missing.warc")), std::runtime_error);
}

TEST_F(WebArchive, ReadsHarEntriesWithBase64AndPlainText) {
  const std::string fws = movieBytes("FWS", 40);  // bytes above 0x7F saved as characters below U+0100
  std::string fwsJson;
  for (unsigned char c : fws) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
    fwsJson += escaped;
  }
  const auto entry = [](const std::string& url, int status, const std::string& content) {
    return "{\"request\": {\"method\": \"GET\", \"url\": \"" + url + "\", \"headers\": []},\n \"response\": {\"status\": " +
           std::to_string(status) + ", \"content\": {" + content + "}}}";
  };
  // Only b64.swf and the text entry are movies. The html page, the 404 entry and the entry of size
  // 0 without text are skipped.
  const std::vector<std::string> entries = {
      entry("http://h/page.html", 200, "\"mimeType\": \"text/html\", \"text\": \"<embed src=a.swf>\""),
      entry("http://h/b64.swf", 200,
            "\"size\": 12, \"mimeType\": \"application/x-shockwave-flash\", \"encoding\": \"base64\", \"text\": "
            "\"Q1dTCgAAAHicAwAAAAE=\""),
      entry("http://h/text", 200, "\"mimeType\": \"application/octet-stream\", \"text\": \"" + fwsJson + "\""),
      entry("http://h/404.swf", 404, "\"mimeType\": \"application/x-shockwave-flash\", \"text\": \"FWS\""),
      entry("http://h/none.swf", 200, "\"mimeType\": \"application/x-shockwave-flash\", \"size\": 0"),
  };
  std::string har = "{\"log\": {\"version\": \"1.2\", \"creator\": {\"name\": \"t\"}, \"entries\": [\n";
  for (size_t i = 0; i < entries.size(); ++i) har += (i ? ",\n" : "") + entries[i];
  har += "]}}\n";
  const std::string path = Write("a.har", har);
  // b64.swf lists as 14 bytes, the length of the decoded content checked below, not the 12 its
  // size field gives.
  const Movies expected = {{"http://h/b64.swf", 14}, {"http://h/text", 40}};
  ASSERT_EQ(ListArchivedMovies(path), expected);
  ExtractArchivedMovie(path, expected[1], dir.file("text.swf"));
  EXPECT_EQ(ReadFileBytes(dir.file("text.swf")), fws);
  ExtractArchivedMovie(path, expected[0], dir.file("b64.swf"));
  EXPECT_EQ(ReadFileBytes(dir.file("b64.swf")), std::string("CWS\n\0\0\0x\x9c\3\0\0\0\1", 14));

  // Cut anywhere: the entry is named, the ones before are listed.
  const size_t second = har.find("{\"request\": {\"method\": \"GET\", \"url\": \"http://h/b64.swf\"");
  const size_t third = har.find("{\"request\": {\"method\": \"GET\", \"url\": \"http://h/text\"");
  // A cut at an entry's start names the entry after it, and a cut inside an entry names that
  // entry; before lists only complete entries. har.size() - 3 keeps the closing "]" but drops
  // "}}\n", so every movie is listed.
  const struct {
    size_t cut;
    const char* where;
    Movies before;
  } cuts[] = {{second, "after entry 1 (http://h/page.html)", {}},
              {second + 60, "entry 2 (http://h/b64.swf)", {}},
              {third - 1, "after entry 2 (http://h/b64.swf)", {expected[0]}},
              {third + 80, "entry 3 (http://h/text)", {expected[0]}},
              {har.size() - 3, "after entry 5", expected}};
  for (const auto& c : cuts) {
    try {
      ListArchivedMovies(Write("cut.har", har.substr(0, c.cut)));
      ADD_FAILURE() << "a cut at " << c.cut << " went unnoticed";
    } catch (const TArchiveError& error) {
      EXPECT_NE(std::string(error.what()).find(c.where), std::string::npos) << error.what();
      EXPECT_EQ(error.readBefore(), c.before) << error.what();
    }
  }

  // Bad base64 is named as such.
  std::string bad = har;
  // Four characters of the base64 are replaced by text containing '!', which is not a base64
  // character.
  bad.replace(bad.find("Q1dTCgAAAHicAwAAAAE="), 4, "Q1d!");
  try {
    ListArchivedMovies(Write("bad.har", bad));
    ADD_FAILURE() << "bad base64 went unnoticed";
  } catch (const TArchiveError& error) {
    EXPECT_NE(std::string(error.what()).find("entry 2 (http://h/b64.swf): its content is not valid base64"),
              std::string::npos)
        << error.what();
  }
}

#ifndef _WIN32
// Where each record of a plain WARC starts.
std::vector<size_t> recordStarts(const std::string& warc) {
  // Each later record starts just after the CRLF pair followed by "WARC/1.", hence at + 4. The
  // search resumes from at + 1 to find the next one.
  std::vector<size_t> starts{0};
  for (size_t at = warc.find("\r\n\r\nWARC/1."); at != std::string::npos; at = warc.find("\r\n\r\nWARC/1.", at + 1))
    starts.push_back(at + 4);
  return starts;
}

// wget runs natively only: the Windows tree tests the records written above.
TEST_F(WebArchive, ListsAndExtractsWhatWgetArchived) {
  // The test is skipped, not failed, where wget is missing.
  if (!std::filesystem::exists("/usr/bin/wget")) GTEST_SKIP() << "wget is not installed";
  testsupport::HttpServer server;
  const std::string a = movieBytes("FWS", 2000), b = movieBytes("CWS", 70000);
  server.Serve("/site/index.html", HttpReply::Page("<embed src=\"Anim/A.swf\">"));
  server.Serve("/site/Anim/A.swf", HttpReply::Page(a, "application/x-shockwave-flash"));
  HttpReply unnamed = HttpReply::Page(b, "application/octet-stream");
  // get?id=2 has no .swf in its name, an octet-stream type and no Content-Length, so only its
  // first bytes mark it as a movie. style.css and the 404 for missing.swf must not be listed.
  unnamed.sendContentLength = false;
  server.Serve("/site/get?id=2", unnamed);
  server.Serve("/site/style.css", HttpReply::Page("body {}", "text/css"));
  const std::vector<std::string> urls = {server.Url("/site/index.html"), server.Url("/site/Anim/A.swf"),
                                         server.Url("/site/get?id=2"), server.Url("/site/style.css"),
                                         server.Url("/site/missing.swf")};
  for (const bool compressed : {false, true}) {
    // -O collects every download in one throwaway file; only the WARC named by --warc-file is
    // examined.
    std::vector<std::string> arguments = {"-q", "--tries=1", "-O", dir.file("body"), "--warc-file=" + dir.file("site")};
    if (!compressed) arguments.push_back("--no-warc-compression");
    arguments.insert(arguments.end(), urls.begin(), urls.end());
    // Wait lets wget finish writing the archive before it is read.
    testsupport::ChildProcess("/usr/bin/wget", arguments).Wait();
    const std::string path = dir.file(compressed ? "site.warc.gz" : "site.warc");
    ASSERT_TRUE(std::filesystem::exists(path));
    const Movies expected = {{urls[1], a.size()}, {urls[2], b.size()}};
    ASSERT_EQ(ListArchivedMovies(path), expected) << path;
    ExtractArchivedMovies(path, expected, {dir.file("a.swf"), dir.file("b.swf")});
    EXPECT_EQ(ReadFileBytes(dir.file("a.swf")), a);
    EXPECT_EQ(ReadFileBytes(dir.file("b.swf")), b);
    // Only the plain WARC is cut, because recordStarts finds records by searching the text, which
    // gzip members hide.
    if (!compressed) {
      const std::string warc = ReadFileBytes(path);
      const std::vector<size_t> starts = recordStarts(warc);
      std::vector<std::string> records;
      for (size_t i = 0; i < starts.size(); ++i)
        records.push_back(warc.substr(starts[i], (i + 1 < starts.size() ? starts[i + 1] : warc.size()) - starts[i]));
      ExpectCutsAreReported(records);
    }
    // Removing the file makes the next pass's exists check prove that wget wrote a new archive.
    std::filesystem::remove(path);
  }
}
#endif
