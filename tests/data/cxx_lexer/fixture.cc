// Fixture of the shared C++ lexer: expected.cc is this file as the source
// checks read it, comments and the insides of literals made blanks.
namespace velm {
// Digit separators are no quotes, a quote after a prefix opens a character.
constexpr long kMany = 1'000'000, kMask = 0x7f'ff, kBits = 0b1010'0101;
constexpr float kSmall = 1'0.5e-3f;
constexpr char kPlain = 'x', kWide = L'y', kUtf = u8'z', kQuote = '\'';
// Comments hold the marks of other comments and of literals: /* " '
/* a block // with a line mark, "a quote" and 'an apostrophe',
   over two lines /* and a second opening */ int kAfterBlock = 1;
// a line comment that ends in a backslash goes on \
   int kContinued = 2; on the next line
// Literals hold the marks of comments and quotes of their own.
const char* kText = "a // b /* c */ \" d ' e";
const char* kRaw = R"tag(raw " // /* )" not yet )tag";
const char* kRawPrefixed = u8R"(x "y")";
const char* kWidened = LR"--(a)--" "and" L"b";
// An identifier ending in R is no raw prefix.
int         fooR = 3;
#include "core/model/sim.h" // a directive keeps its code
} // namespace velm
