                                                                          
                                                                    
namespace velm {
                                                                            
constexpr long kMany = 1'000'000, kMask = 0x7f'ff, kBits = 0b1010'0101;
constexpr float kSmall = 1'0.5e-3f;
constexpr char kPlain = ' ', kWide = L' ', kUtf = u8' ', kQuote = '  ';
                                                                    
                                                              
                                             int kAfterBlock = 1;
                                                    
                                       
                                                               
const char* kText = "                       ";
const char* kRaw = R"                               ";
const char* kRawPrefixed = u8R"       ";
const char* kWidened = LR"       " "   " L" ";
                                              
int         fooR = 3;
#include "                "                              
}                  
