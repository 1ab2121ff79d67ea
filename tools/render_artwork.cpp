// render-artwork: paints every bitmap of an edition and writes each to OUTDIR/<id>.png, so that the
// artwork can be looked at (and compared between builds) without a host.
//
//   render-artwork [--edition emberline2|emberline|emberlet] [--sheets] OUTDIR
//
// --sheets also writes OUTDIR/<id>-sheet.png for every film strip: its frames side by side in rows,
// which is easier on the eye than a strip thousands of pixels high.
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/emberlet_layout.h"
#include "editor/emberline1_layout.h"
#include "editor/emberline2_layout.h"
#include "platform/kit/image.h"
#include "platform/kit/resources.h"
#include "resources/emberlet_artwork.h"
#include "resources/emberline1_artwork.h"
#include "resources/emberline2_artwork.h"
#include "tools/picture_arguments.h"
#include "tools/png_writer.h"

namespace {

using emberline2::layout::BitmapSpec;
using emberline2::layout::FrameLayout;
using tools::writePng;

// name is what --edition is matched against; registerArtwork fills the resource registry with the
// edition's bitmaps; tables gives the layout whose bitmaps list decides which ids main looks up
// and writes.
struct Edition {
  std::string_view name;
  void (*registerArtwork)();
  const editor::layout::LayoutTables& (*tables)() noexcept;
};

constexpr Edition kEditions[] = {
    {"emberline2", registerEmberline2Artwork, emberline2::layout::tables},
    {"emberline", registerEmberline1Artwork, emberline::layout::tables},
    {"emberlet", registerEmberletArtwork, emberlet::layout::tables},
};

// Linear search over kEditions; nullptr when no edition has the name.
const Edition* findEdition(std::string_view name) {
  for (const Edition& edition : kEditions)
    if (edition.name == name) return &edition;
  return nullptr;
}

// The frames of a film strip laid out in rows on a neutral grey, with a gap between them.
kit::Image contactSheet(const kit::Image& strip, const BitmapSpec& spec) {
  constexpr int kGap = 4;
  // Strips of more than 30 frames wrap at 11 cells a row, shorter ones fit on one row; 64 frames
  // gives 11 columns and (64 + 10) / 11 = 6 rows.
  const int columns = spec.frames > 30 ? 11 : spec.frames;
  const int rows = (spec.frames + columns - 1) / columns;
  // A gap on the left and top, then per cell its frame plus a trailing gap: 11 columns of 40-pixel
  // frames give 4 + 11 * 44 = 488 pixels.
  kit::Image sheet(kGap + columns * (spec.frameWidth + kGap), kGap + rows * (spec.frameHeight + kGap),
                   CColor{96, 96, 96, 255});
  // In a Columns strip each source column stacks rowsPerColumn frames; any other layout stacks
  // every frame in one column, so k / perColumn is 0 throughout.
  const int perColumn = spec.layout == FrameLayout::Columns ? spec.rowsPerColumn : spec.frames;
  for (int k = 0; k < spec.frames; ++k) {
    // Source position of frame k: with 8 rows per column, frame 19 sits in column 2, row 3.
    const int sx = (k / perColumn) * spec.frameWidth;
    const int sy = (k % perColumn) * spec.frameHeight;
    // Destination cells run left to right, then top to bottom.
    const int dx = kGap + (k % columns) * (spec.frameWidth + kGap);
    const int dy = kGap + (k / columns) * (spec.frameHeight + kGap);
    for (int y = 0; y < spec.frameHeight; ++y)
      for (int x = 0; x < spec.frameWidth; ++x) sheet.blendPixel(dx + x, dy + y, strip.pixel(sx + x, sy + y), 1.0f);
  }
  return sheet;
}

constexpr std::string_view kUsage =
    "usage: render-artwork [--edition emberline2|emberline|emberlet] [--sheets] OUTDIR\n"
    "    writes every bitmap of the edition (emberline2 unless --edition says otherwise) as OUTDIR/<id>.png;\n"
    "    --sheets adds OUTDIR/<id>-sheet.png with the frames of each film strip side by side\n";

}  // namespace

int main(int argc, char** argv) {
  // The program's own name at argv[0] is left out.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::vector<std::string_view> editionNames;
  for (const Edition& edition : kEditions) editionNames.push_back(edition.name);
  std::string problem;
  const auto arguments = tools::readPictureArguments(args, editionNames, true, problem);
  if (!arguments) {
    std::cerr << "render-artwork: " << problem << '\n' << kUsage;
    // Exit 2 for a bad command line; 1 for failures while writing.
    return 2;
  }
  if (arguments->help) {
    std::cout << kUsage;
    return 0;
  }
  const bool sheets = arguments->sheets;
  const std::filesystem::path& outDir = arguments->folder;
  const Edition* chosen = findEdition(arguments->edition);
  // Must run before the registry lookups below, which find the edition's bitmaps only once they
  // are registered.
  chosen->registerArtwork();

  std::error_code error;
  // The error_code overload reports failure instead of throwing; a folder that already exists is
  // no error.
  std::filesystem::create_directories(outDir, error);
  if (error) {
    std::cerr << "render-artwork: cannot create " << outDir.string() << ": " << error.message() << "\n";
    return 1;
  }
  auto& registry = kit::ResourceRegistry::instance();
  int written = 0;
  // The first bitmap that cannot be written stops the run with exit 1; files written before it
  // stay.
  for (const BitmapSpec& spec : chosen->tables().bitmaps) {
    const auto image = registry.find(spec.id);
    const std::filesystem::path path = outDir / (std::to_string(spec.id) + ".png");
    // An id missing from the registry is reported the same way as a failed write.
    if (!image || !writePng(path, *image)) {
      std::cerr << "render-artwork: cannot write " << path << "\n";
      return 1;
    }
    // Counts bitmaps only; sheets are not included in the final count.
    ++written;
    // Single-frame bitmaps get no sheet.
    if (sheets && spec.frames > 1) {
      const std::filesystem::path sheetPath = outDir / (std::to_string(spec.id) + "-sheet.png");
      if (!writePng(sheetPath, contactSheet(*image, spec))) {
        std::cerr << "render-artwork: cannot write " << sheetPath << "\n";
        return 1;
      }
    }
  }
  std::cout << "wrote " << written << " bitmaps to " << outDir.string() << "\n";
  return 0;
}
