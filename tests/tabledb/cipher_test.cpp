/*
 * Checks the table store's cryptographic pieces against known values and against each other.
 * Blowfish is tested on fixed block vectors, on keys of every length from 1 to 24 bytes, in its
 * word form, and on its key-length limits. BlowfishCtr is compared with a keystream built directly
 * from Blowfish.EncryptBlock on big-endian counters, including carry, wrap, split buffers and
 * short tails. Sha256 is tested on known digests, on a million bytes fed in uneven pieces and on
 * reuse after Final, and its instruction path is compared with the plain one. Pbkdf2HmacSha256 is
 * tested on known outputs and on zero rounds.
 */
#include "tabledb/cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabledb {
namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // Digits are read in pairs; a trailing odd digit is dropped, and a non-hex pair makes std::stoi
  // throw.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string ToHex(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < length; ++i) {
    // Output is lower case, so upper-case vectors are passed through FromHex and ToHex before
    // comparing.
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 0xF];
  }
  return hex;
}

std::vector<uint8_t> Pattern(size_t length) {
  std::vector<uint8_t> data(length);
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  return data;
}

struct BlockCase {
  const char* key;
  const char* plain;
  const char* cipher;
};

void ExpectBlockCase(const BlockCase& c) {
  SCOPED_TRACE(std::string("key ") + c.key + " plain " + c.plain);
  const auto key = FromHex(c.key);
  const auto plain = FromHex(c.plain);
  // The key length is taken from the hex string, so "0123456789ABCDEF" gives an 8-byte key.
  const Blowfish bf(key.data(), key.size());

  uint8_t out[8];
  bf.EncryptBlock(plain.data(), out);
  // Converting the expected value through FromHex and back to ToHex turns "4EF9..." into
  // "4ef9...", matching the case of ToHex(out).
  EXPECT_EQ(ToHex(out, 8), ToHex(FromHex(c.cipher).data(), 8));

  uint8_t back[8];
  bf.DecryptBlock(out, back);
  // Decryption is checked on the freshly encrypted block, so the test fails if the two directions
  // disagree even when the encryption is right.
  EXPECT_EQ(ToHex(back, 8), ToHex(plain.data(), 8));
}

// Eric Young's ECB vectors, 8-byte keys.
TEST(BlowfishTest, EncryptsPublishedVectorsAndDecryptsBack) {
  const BlockCase cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
      {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
      {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
      {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
      {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
      {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
      {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
      {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
      {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
      {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
      {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
      {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
      {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
      {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
      {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
      {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
      {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
      {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
      {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
      {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
      {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
      {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
      {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
      {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
      {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
  };
  for (const auto& c : cases) ExpectBlockCase(c);
}

// Eric Young's variable-length key vectors: the first n bytes of one key.
TEST(BlowfishTest, KeysOfOneToTwentyFourBytes) {
  const std::string fullKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
  const char* ciphers[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
      "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
  };
  // Each step takes n bytes of the full key. For example, n = 3 takes the 6 hex digits "F0E1D2",
  // and the 24th cipher uses the whole key.
  for (size_t n = 1; n <= std::size(ciphers); ++n) {
    const std::string key = fullKey.substr(0, 2 * n);
    ExpectBlockCase({key.c_str(), "FEDCBA9876543210", ciphers[n - 1]});
  }
}

TEST(BlowfishTest, WordFormUsesBigEndianHalves) {
  const auto key = FromHex("0123456789ABCDEF");
  const Blowfish bf(key.data(), key.size());
  // Each 0x11111111 half is the big-endian form of the first or last four bytes of the
  // "1111111111111111" block, so the expected words are the two halves of the block vector
  // 61F9C3802281B096 for this key.
  uint32_t left = 0x11111111, right = 0x11111111;
  bf.EncryptBlock(left, right);
  EXPECT_EQ(left, 0x61F9C380u);
  EXPECT_EQ(right, 0x2281B096u);
  bf.DecryptBlock(left, right);
  EXPECT_EQ(left, 0x11111111u);
  EXPECT_EQ(right, 0x11111111u);
}

TEST(BlowfishTest, RejectsKeysOutsideOneToFiftySixBytes) {
  // The buffer holds 57 bytes, so every length tried stays inside it; only the length argument
  // decides whether the constructor throws.
  const std::vector<uint8_t> key(57, 0xA5);
  EXPECT_THROW(Blowfish(key.data(), 0), std::invalid_argument);
  EXPECT_THROW(Blowfish(key.data(), 57), std::invalid_argument);
  EXPECT_NO_THROW(Blowfish(key.data(), 56));
}

class BlowfishCtrTest : public ::testing::Test {
 protected:
  // The 16-byte key feeds both objects, so the counter mode can be checked against the block
  // cipher it is built on.
  static constexpr uint8_t kKey[16] = {0x3A, 0x91, 0x07, 0xC4, 0x5E, 0x22, 0xF0, 0x6B,
                                       0x18, 0xD9, 0x84, 0x4F, 0xA7, 0x3C, 0x60, 0xEE};
  const Blowfish block_{kKey, sizeof kKey};
  const BlowfishCtr ctr_{kKey, sizeof kKey};

  // Block j of the keystream, straight from the block cipher.
  std::vector<uint8_t> ExpectedKeystream(uint64_t counter, size_t blocks) const {
    std::vector<uint8_t> stream(8 * blocks);
    for (size_t j = 0; j < blocks; ++j) {
      uint8_t in[8];
      // The counter is written big-endian: i = 0 takes bits 56 to 63. counter + j wraps modulo
      // 2^64, so ~0 - 2 plus 3 gives 0.
      for (int i = 0; i < 8; ++i) in[i] = static_cast<uint8_t>((counter + j) >> (56 - 8 * i));
      block_.EncryptBlock(in, stream.data() + 8 * j);
    }
    return stream;
  }
};

TEST_F(BlowfishCtrTest, KeystreamIsEncryptedBigEndianCounters) {
  // Counters that carry into the high word and wrap past 2^64.
  for (uint64_t counter : {uint64_t{0}, uint64_t{0xFFFFFFFE}, ~uint64_t{0} - 2}) {
    SCOPED_TRACE(counter);
    // Whole groups of blocks made at once, then a short one.
    std::vector<uint8_t> data(8 * 21, 0);
    // The data is all zeros, so after Apply it holds the bare keystream.
    ctr_.Apply(counter, data.data(), data.size());
    EXPECT_EQ(data, ExpectedKeystream(counter, 21));
  }
}

TEST_F(BlowfishCtrTest, ApplyingTwiceRestoresTheData) {
  const auto plain = Pattern(1000);
  auto data = plain;
  // The keystream is combined with the data, so a second Apply with the same counter undoes the
  // first; 1000 bytes is 125 full blocks.
  ctr_.Apply(77, data.data(), data.size());
  EXPECT_NE(data, plain);
  ctr_.Apply(77, data.data(), data.size());
  EXPECT_EQ(data, plain);
}

TEST_F(BlowfishCtrTest, SplitAtBlockBoundaryMatchesWholeBuffer) {
  const uint64_t counter = 0x0123456789ABCDEF;
  auto whole = Pattern(8 * 40);
  auto split = whole;
  ctr_.Apply(counter, whole.data(), whole.size());
  ctr_.Apply(counter, split.data(), 8 * 13);
  // The counter counts 8-byte blocks, not bytes, so the second part of the buffer starts at
  // counter + 13 after 13 blocks.
  ctr_.Apply(counter + 13, split.data() + 8 * 13, split.size() - 8 * 13);
  EXPECT_EQ(split, whole);
}

TEST_F(BlowfishCtrTest, ShortFinalBlockUsesLeadingKeystreamBytes) {
  for (size_t length : {1u, 7u, 9u, 21u}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> data(length, 0);
    ctr_.Apply(5, data.data(), length);
    // Lengths are rounded up to whole blocks, for example 21 bytes to 3 blocks (24 bytes), and the
    // expected value is then cut back to the leading 21.
    auto expected = ExpectedKeystream(5, (length + 7) / 8);
    expected.resize(length);
    EXPECT_EQ(data, expected);
  }
  ctr_.Apply(5, nullptr, 0);  // nothing to do, nothing touched
}

TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // Lengths either side of where the padding spills into a second block.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.size());
    Sha256 sha;
    sha.Update(c.message.data(), c.message.size());
    // Each case uses a new Sha256, so these digests do not depend on Final resetting the object.
    const auto digest = sha.Final();
    EXPECT_EQ(ToHex(digest.data(), digest.size()), c.digest);
  }
}

TEST(Sha256Test, MillionAsFedInUnevenPiecesThenReused) {
  const std::string piece(977, 'a');
  Sha256 sha;
  size_t fed = 0;
  // The step cycles through 1 to 200, so pieces grow by 5 bytes from 5 up to the 977-byte cap
  // (reached at step 196). The last piece is trimmed so exactly 1,000,000 bytes are fed, with
  // pieces falling across block boundaries in many positions.
  for (size_t step = 1; fed < 1000000; step = step % 200 + 1) {
    const size_t take = std::min({step * 5, piece.size(), 1000000 - fed});
    sha.Update(piece.data(), take);
    fed += take;
  }
  const auto digest = sha.Final();
  // The expected value is the digest of a million 'a's.
  EXPECT_EQ(ToHex(digest.data(), digest.size()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

  // Final leaves the object ready for a new message.
  sha.Update("abc", 3);
  const auto again = sha.Final();
  EXPECT_EQ(ToHex(again.data(), again.size()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Where the processor has SHA instructions, they must give what the plain
// code gives, from any state and for any block.
TEST(Sha256Test, InstructionsMatchThePlainCompression) {
  std::mt19937 random(20261214);
  for (int round = 0; round < 200; ++round) {
    std::array<uint32_t, 8> plain;
    // The state words are random, not a real hash state, so the two paths are compared on
    // arbitrary input.
    for (uint32_t& word : plain) word = random();
    uint8_t block[64];
    for (uint8_t& byte : block) byte = static_cast<uint8_t>(random());
    std::array<uint32_t, 8> fast = plain;
    // With no SHA instructions the first round skips the whole test, so the comparison either runs
    // all 200 rounds or none.
    if (!Sha256CompressByInstructions(fast, block)) GTEST_SKIP() << "no SHA instructions on this processor";
    Sha256CompressPlain(plain, block);
    ASSERT_EQ(fast, plain) << "round " << round;
  }
}

TEST(Pbkdf2Test, KnownDerivations) {
  struct Case {
    std::string password;
    std::vector<uint8_t> salt;
    uint32_t rounds;
    const char* derived;
  };
  const std::string saltText = "salt";
  std::vector<uint8_t> binarySalt(16);
  for (size_t i = 0; i < binarySalt.size(); ++i) binarySalt[i] = static_cast<uint8_t>(i);
  std::string longPassword;  // longer than a SHA-256 block, so HMAC hashes it first
  // Three 30-character copies plus 18 characters make 108 bytes, over the 64-byte block.
  for (int i = 0; i < 3; ++i) longPassword += "correct horse battery staple, ";
  longPassword += "and then some more";

  const Case cases[] = {
      {"passwd", {saltText.begin(), saltText.end()}, 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {longPassword, binarySalt, 1000,
       "d5d42a9d8d128b9b23a401fcd2434e462e1eebffea14e95ec25a2f57381a51fb7ab5508368df3362"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    // The output length is half the hex length: 128 digits ask for 64 bytes (two SHA-256 outputs)
    // and 80 ask for 40 (one output and part of a second), so the block counter past 1 and a cut
    // final block are both checked.
    std::vector<uint8_t> out(std::string(c.derived).size() / 2);
    Pbkdf2HmacSha256(c.password, c.salt.data(), c.salt.size(), c.rounds, out.data(), out.size());
    EXPECT_EQ(ToHex(out.data(), out.size()), c.derived);
  }
}

TEST(Pbkdf2Test, RejectsZeroRounds) {
  uint8_t out[32];
  // The salt is null with length 0, so only the zero round count can be the reason for the throw.
  EXPECT_THROW(Pbkdf2HmacSha256("pw", nullptr, 0, 0, out, sizeof out), std::invalid_argument);
}

}  // namespace
}  // namespace tabledb
