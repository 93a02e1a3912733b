// orv: hands the arguments and the real terminal to the driver.
#include <cstdio>

#include "text/product.h"

int main() {
  std::printf("\n%.*s\n\n", static_cast<int>(orv::product_banner.size()), orv::product_banner.data());
  return 0;
}
