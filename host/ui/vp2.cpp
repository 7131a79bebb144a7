// Viewport 2.0: the draw registry, the overrides of the scene's nodes, the texture
// manager, and the API classes over them.
#include "ui/vp2.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <QImage>

#include <maya/MDrawContext.h>
#include <maya/MDrawRegistry.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxNode.h>
#include <maya/MUserData.h>

#include "core/plugins.h"
#include "core/session.h"
#include "scene/access.h"
#include "scene/scene.h"

using mqhost::PluginManager;
using mqhost::PluginRecord;
using mqhost::Session;
using mqhost::scene::Node;
using mqhost::scene::NodePtr;

namespace mqhost {

// The state is made on the first call, and later calls return that same object. Code that only
// wants to look at it therefore also creates it, along with its renderer and texture manager.
ui::Vp2State& Session::vp2() {
  if (!vp2_) vp2_ = std::make_shared<ui::Vp2State>(*this);
  return *vp2_;
}

}  // namespace mqhost

namespace mqhost::ui {

namespace {

// The length is passed explicitly, so the copy does not stop at a zero byte inside the string.
std::string str(const MString& s) { return std::string(s.asChar(), s.length()); }

// Bytes per pixel of the formats textures can be made in; 0 for the others.
unsigned int formatBytes(MHWRender::MRasterFormat f) {
  // The 0 doubles as a refusal. acquireTexture makes no texture for such a format, so writePixels
  // and update can rely on a stored format having a real size. A format added here also needs a
  // case in toRgba, or its pixels come out as transparent black.
  switch (f) {
    case MHWRender::kR8G8B8A8_UNORM:
    case MHWRender::kB8G8R8A8:
    case MHWRender::kR8G8B8X8:
    case MHWRender::kB8G8R8X8:
    case MHWRender::kA8B8G8R8:
      return 4;
    case MHWRender::kA8:
    case MHWRender::kL8:
    case MHWRender::kR8_UNORM:
      return 1;
    default:
      return 0;
  }
}

// One pixel of the given format as straight RGBA.
void toRgba(MHWRender::MRasterFormat f, const std::uint8_t* p, std::uint8_t* out) {
  // Cases differ in byte order and in what they fill in. For kB8G8R8A8 the bytes 10, 20, 30, 40
  // become 30, 20, 10, 40. Formats without alpha get 255, because scanRuns would take a run of
  // zero alpha for an empty one.
  switch (f) {
    case MHWRender::kR8G8B8A8_UNORM:
      std::memcpy(out, p, 4);
      break;
    case MHWRender::kB8G8R8A8:
      out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
      break;
    case MHWRender::kR8G8B8X8:
      out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255;
      break;
    case MHWRender::kB8G8R8X8:
      out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
      break;
    case MHWRender::kA8B8G8R8:
      out[0] = p[3], out[1] = p[2], out[2] = p[1], out[3] = p[0];
      break;
    case MHWRender::kA8:
      out[0] = out[1] = out[2] = 0, out[3] = p[0];
      break;
    case MHWRender::kL8:
      out[0] = out[1] = out[2] = p[0], out[3] = 255;
      break;
    case MHWRender::kR8_UNORM:
      out[0] = p[0], out[1] = out[2] = 0, out[3] = 255;
      break;
    default:
      std::memset(out, 0, 4);
  }
}

// Copies a rectangle of pixels in the texture's format into level 0.
void writePixels(TextureStore& s, const void* pixels, unsigned int rowPitch, unsigned int x0, unsigned int y0,
                 unsigned int w, unsigned int h) {
  // The caller must have checked that the rectangle lies within level 0 and that the format has a
  // size; nothing is checked here. The run bits and lower levels are stale until
  // TextureStore::updated is called for the same rectangle.
  const MHWRender::MRasterFormat f = s.description.fFormat;
  const unsigned int bpp = formatBytes(f);
  // A pitch of 0 means rows packed without gaps: 3 pixels of 4 bytes give a pitch of 12.
  if (rowPitch == 0) rowPitch = w * bpp;
  TextureStore::Level& l0 = s.levels[0];
  const auto* src = static_cast<const std::uint8_t*>(pixels);
  for (unsigned int y = 0; y < h; ++y) {
    // The source pointer is at the rectangle's first pixel, not at the texture's origin, so x0 and
    // y0 move only the destination.
    const std::uint8_t* row = src + static_cast<std::size_t>(y) * rowPitch;
    std::uint8_t* dst = &l0.rgba[(static_cast<std::size_t>(y0 + y) * l0.width + x0) * 4];
    // This format already has the stored layout, so a whole row is copied at once.
    if (f == MHWRender::kR8G8B8A8_UNORM) {
      std::memcpy(dst, row, static_cast<std::size_t>(w) * 4);
      continue;
    }
    for (unsigned int x = 0; x < w; ++x) toRgba(f, row + x * bpp, dst + x * 4);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Textures

namespace {

// Sizes the storage for an RGBA level and its run bits, one bit per kRunTexels texels of a row,
// with both divisions rounded up. A row of 65 runs takes 2 words, and each row starts on a fresh
// word. Contents left from an earlier use may remain, so the caller has to fill the texels and
// scan them.
void shapeLevel(TextureStore::Level& l, int width, int height) {
  l.width = width;
  l.height = height;
  l.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  const int runsPerRow = (width + TextureStore::kRunTexels - 1) / TextureStore::kRunTexels;
  l.runWords = (runsPerRow + 63) / 64;
  l.runs.resize(static_cast<std::size_t>(l.runWords) * height);
}

// The run bits of rows [y0, y1) for the runs that meet columns [x0, x1).
void scanRuns(TextureStore::Level& l, int x0, int y0, int x1, int y1) {
  // A run's bit is set when at least one of its texels has non-zero alpha. The rectangle must not
  // be empty, since x1 is exclusive and the last run is found from x1 - 1.
  const int k = TextureStore::kRunTexels;
  const int r0 = x0 / k, r1 = (x1 - 1) / k;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = &l.rgba[static_cast<std::size_t>(y) * l.width * 4];
    std::uint64_t* bits = &l.runs[static_cast<std::size_t>(y) * l.runWords];
    for (int r = r0; r <= r1; ++r) {
      // The whole run is read again, including texels outside [x0, x1), because its one bit speaks
      // for all of them. The last run of a row may be shorter than the others and ends at the
      // level's width.
      const int end = std::min(l.width, (r + 1) * k);
      std::uint64_t any = 0;
      int x = r * k;
      // Two texels a word: their alpha bytes are bits 24-31 and 56-63.
      for (; x + 2 <= end; x += 2) {
        std::uint64_t two;
        // Copying through memcpy allows the read at an address that is not aligned for a 64-bit
        // word.
        std::memcpy(&two, row + x * 4, 8);
        any |= two & 0xff000000ff000000ull;
      }
      // Picks up the texel left over when the run has an odd length.
      for (; x < end; ++x) any |= row[x * 4 + 3];
      const std::uint64_t bit = std::uint64_t(1) << (r % 64);
      if (any)
        bits[r / 64] |= bit;
      else
        bits[r / 64] &= ~bit;
    }
  }
}

// Texels [x0, x1) x [y0, y1) of l, each the rounded mean of the 2 x 2 texels above it
// (1 x 2 or 2 x 1 where the level above is one texel across); an odd last row or column
// of the level above is left out.
void reduce(const TextureStore::Level& above, TextureStore::Level& l, int x0, int y0, int x1, int y1) {
  // A side that is already one texel long stays so and is not halved, hence a factor of 1 for it.
  // Both factors must match those in updated, which maps changed rectangles down by the same rule.
  const int fx = above.width > 1 ? 2 : 1, fy = above.height > 1 ? 2 : 1, count = fx * fy;
  const std::size_t stride = static_cast<std::size_t>(above.width) * 4;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* r0 = &above.rgba[static_cast<std::size_t>(y) * fy * stride];
    // With a factor of 1 there is no second row to read, so r1 falls back to r0 instead of
    // pointing past the level's end.
    const std::uint8_t* r1 = fy == 2 ? r0 + stride : r0;
    std::uint8_t* out = &l.rgba[static_cast<std::size_t>(y) * l.width * 4];
    // The usual case has its own loop without the edge tests. Adding 2 before dividing by 4 rounds
    // to nearest: 1, 2, 2, 2 sum to 7, and 9 / 4 gives 2.
    if (fx == 2 && fy == 2) {
      for (int x = x0; x < x1; ++x)
        for (int c = 0; c < 4; ++c)
          out[x * 4 + c] = static_cast<std::uint8_t>((r0[x * 8 + c] + r0[x * 8 + 4 + c] + r1[x * 8 + c] + r1[x * 8 + 4 + c] + 2) / 4);
      continue;
    }
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* a = r0 + static_cast<std::size_t>(x) * fx * 4;
      const std::uint8_t* b = r1 + static_cast<std::size_t>(x) * fx * 4;
      for (int c = 0; c < 4; ++c) {
        int sum = a[c] + (fy == 2 ? b[c] : 0);
        if (fx == 2) sum += a[4 + c] + (fy == 2 ? b[4 + c] : 0);
        // Here count is 2, so half of it rounds up: 1 and 2 give (3 + 1) / 2 = 2.
        out[x * 4 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
      }
    }
  }
}

}  // namespace

// The number of levels a full set has, counting level 0. It halves both sides, never below 1,
// until 1 x 1 or the wanted number is reached; wantedLevels of 0 sets no limit. An 8 x 2 texture
// goes 8 x 2, 4 x 1, 2 x 1, 1 x 1, so 4 levels, or 2 if 2 are wanted.
std::size_t TextureStore::chainLength() const {
  const std::size_t limit = wantedLevels == 0 ? std::numeric_limits<std::size_t>::max() : wantedLevels;
  std::size_t n = 1;
  for (int w = levels[0].width, h = levels[0].height; n < limit && (w > 1 || h > 1); ++n)
    w = std::max(1, w / 2), h = std::max(1, h / 2);
  return n;
}

// Builds each lower level from the one right above it, so the order must run from large to small.
// Level 0 must already hold its final texels.
void TextureStore::buildMips() {
  // The levels' storage is kept from one upload to the next.
  const std::size_t n = chainLength();
  scanRuns(levels[0], 0, 0, levels[0].width, levels[0].height);
  levels.resize(n);
  for (std::size_t i = 1; i < n; ++i) {
    const Level& above = levels[i - 1];
    shapeLevel(levels[i], std::max(1, above.width / 2), std::max(1, above.height / 2));
    reduce(levels[i - 1], levels[i], 0, 0, levels[i].width, levels[i].height);
    scanRuns(levels[i], 0, 0, levels[i].width, levels[i].height);
  }
}

// To be called after the texels of [x0, x1) x [y0, y1) in level 0 were written. It brings the run
// bits and lower levels in line and logs the change under a new serial, with one rectangle per
// touched level, entry i belonging to level i. The rectangle must not be empty.
void TextureStore::updated(int x0, int y0, int x1, int y1, bool mips) {
  Change change;
  change.serial = ++serial;
  change.levels.push_back({x0, y0, x1, y1});
  if (!mips) {
    // The lower levels would still show the old pixels, so they are dropped rather than kept
    // stale.
    levels.resize(1);
    scanRuns(levels[0], x0, y0, x1, y1);
  } else if (levels.size() != chainLength()) {
    // Lower levels left from an upload without mips, or never made, are built whole.
    buildMips();
    // The lower levels were made anew, so they are logged as changed over their full size even
    // when only a small rectangle of level 0 was written.
    for (std::size_t i = 1; i < levels.size(); ++i) change.levels.push_back({0, 0, levels[i].width, levels[i].height});
  } else {
    scanRuns(levels[0], x0, y0, x1, y1);
    for (std::size_t i = 1; i < levels.size(); ++i) {
      const Level& above = levels[i - 1];
      Level& l = levels[i];
      // The factors come from the level above, since x0 to y1 are still in its coordinates at this
      // point. They are then rewritten in place for this level and carried into the next round.
      const int fx = above.width > 1 ? 2 : 1, fy = above.height > 1 ? 2 : 1;
      x0 /= fx, y0 /= fy;
      // The start rounds down and the end up, so each texel fed by a changed one is included:
      // columns 3 to 6 of a level 8 wide become 1 to 3. The clamp matters for odd sizes. With a
      // width of 5 and only column 4 changed, both ends become 2 and the rectangle is empty.
      x1 = std::min(l.width, (x1 + fx - 1) / fx), y1 = std::min(l.height, (y1 + fy - 1) / fy);
      // Only the odd column or row the level leaves out changed: nothing below does.
      if (x0 >= x1 || y0 >= y1) break;
      reduce(above, l, x0, y0, x1, y1);
      scanRuns(l, x0, y0, x1, y1);
      change.levels.push_back({x0, y0, x1, y1});
    }
  }
  // A change may list fewer rectangles than there are levels; the levels after its last entry are
  // untouched.
  changes.push_back(std::move(change));
  // The log keeps the latest kLoggedChanges entries, so it cannot account for changes older than
  // its front.
  if (changes.size() > kLoggedChanges) changes.pop_front();
}

// The store is a heap-allocated shared_ptr to a TextureStore, passed as a plain pointer. storeOf
// casts it back to exactly that type and freeTexture deletes it, so nothing else may be passed
// here for a managed texture.
MHWRender::MTexture* Vp2Access::newTexture(const std::string& name, void* store) {
  auto* t = new MHWRender::MTexture();
  t->name_ = MString(name.c_str(), static_cast<int>(name.size()));
  t->store_ = store;
  return t;
}

// Returns a shared copy, so the pixels outlive the texture object for as long as the caller keeps
// it. The texture itself must still exist, because it is read here; holds can tell beforehand.
std::shared_ptr<TextureStore> Vp2State::storeOf(const MHWRender::MTexture* texture) {
  if (!texture || !Vp2Access::store(texture)) return nullptr;
  return *static_cast<std::shared_ptr<TextureStore>*>(Vp2Access::store(texture));
}

MHWRender::MTexture* Vp2State::acquireTexture(const std::string& name, const MHWRender::MTextureDescription& desc,
                                              const void* pixels, bool generateMipMaps) {
  // The name is the key. If it is in use, the existing object is returned with one more holder,
  // and the description and pixels passed are ignored. Changing its contents takes
  // MTexture::update.
  auto it = textures_.find(name);
  if (it != textures_.end()) {
    ++it->second.holders;
    return it->second.object;
  }
  const unsigned int bpp = formatBytes(desc.fFormat);
  // The views draw 2-D images only; a size beyond 16384 on a side is refused rather than
  // risking the allocation.
  if (name.empty() || bpp == 0 || desc.fTextureType != MHWRender::kImage2D || desc.fWidth == 0 ||
      desc.fHeight == 0 || desc.fWidth > 16384 || desc.fHeight > 16384 || desc.fDepth > 1 || desc.fArraySlices > 1 ||
      (desc.fBytesPerRow != 0 && desc.fBytesPerRow < desc.fWidth * bpp))
    return nullptr;
  auto store = std::make_shared<TextureStore>();
  store->description = desc;
  store->wantedLevels = desc.fMipmaps;
  store->levels.resize(1);
  shapeLevel(store->levels[0], static_cast<int>(desc.fWidth), static_cast<int>(desc.fHeight));
  if (pixels) writePixels(*store, pixels, desc.fBytesPerRow, 0, 0, desc.fWidth, desc.fHeight);
  // Without pixels the new level is zero-filled, which is transparent black, and no lower levels
  // are built from it.
  store->updated(0, 0, static_cast<int>(desc.fWidth), static_cast<int>(desc.fHeight), generateMipMaps && pixels);

  Texture t;
  t.store = store;
  t.holders = 1;
  // The plug-in running now is charged with the texture, so dropOwnedBy can free it when that
  // plug-in goes. Later acquirers of the same name do not change the owner.
  t.owner = session_.plugins().active();
  // The API object needs its own shared_ptr behind a plain pointer; it refers to the same store as
  // the map's entry, so an update through either is seen by both.
  auto* handle = new std::shared_ptr<TextureStore>(store);
  t.object = Vp2Access::newTexture(name, handle);
  // The four formats named are those for which toRgba fills alpha with 255.
  t.object->setHasAlpha(desc.fFormat != MHWRender::kR8G8B8X8 && desc.fFormat != MHWRender::kB8G8R8X8 &&
                        desc.fFormat != MHWRender::kL8 && desc.fFormat != MHWRender::kR8_UNORM);
  textures_[name] = t;
  return t.object;
}

// Compares addresses only and does not read the texture, so it may be asked about a pointer whose
// object is already gone.
bool Vp2State::holds(const MHWRender::MTexture* texture) const {
  if (!texture) return false;
  for (const auto& kv : textures_)
    if (kv.second.object == texture) return true;
  return false;
}

MHWRender::MTexture* Vp2State::findTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.object;
}

// Frees whatever the number of holders; counting is releaseTexture's part. Callers pass the map's
// own key as the name, so it must not be read after the erase.
void Vp2State::freeTexture(const std::string& name) {
  auto it = textures_.find(name);
  if (it == textures_.end()) return;
  // The handle goes first, because it is reached through the texture object deleted next. The
  // pixels stay while another shared_ptr to the store exists.
  delete static_cast<std::shared_ptr<TextureStore>*>(Vp2Access::store(it->second.object));
  Vp2Access::deleteTexture(it->second.object);
  textures_.erase(it);
}

void Vp2State::releaseTexture(MHWRender::MTexture* texture) {
  // A pointer the manager does not hold (released already, or never made here) is left
  // alone: reading it could touch freed memory.
  for (auto& kv : textures_)
    if (kv.second.object == texture) {
      // With two holders the first release only lowers the count; the second frees. The loop must
      // end right here, since freeing erases the entry it stands on.
      if (--kv.second.holders <= 0) freeTexture(kv.first);
      return;
    }
}

// ---------------------------------------------------------------------------------------
// The registry and the overrides

Vp2State::Vp2State(Session& session)
    : session_(session), renderer_(Vp2Access::newRenderer()), textureManager_(Vp2Access::newTextureManager()) {}

Vp2State::~Vp2State() {
  // The overrides go before the textures, because their destructors run plug-in code that may
  // still release textures.
  destroyWhere([](const Override&) { return true; });
  while (!textures_.empty()) freeTexture(textures_.begin()->first);
  Vp2Access::deleteTextureManager(textureManager_);
  Vp2Access::deleteRenderer(renderer_);
}

MStatus Vp2State::registerCreator(const std::string& classification, const std::string& registrantId,
                                  MHWRender::MDrawRegistry::DrawOverrideCreator creator) {
  // A classification may have several registrants, but each pair of classification and registrant
  // only once. Among several, creatorFor picks the one registered earliest.
  if (!creator || classification.empty() || registrantId.empty()) return MS::kInvalidParameter;
  for (const Creator& c : creators_)
    if (c.classification == classification && c.registrantId == registrantId) return MS::kFailure;
  creators_.push_back({classification, registrantId, creator, session_.plugins().active()});
  // Nodes found without an override before may have one now.
  destroyWhere([](const Override& o) { return o.object == nullptr; });
  return MS::kSuccess;
}

MStatus Vp2State::deregisterCreator(const std::string& classification, const std::string& registrantId) {
  auto it = std::find_if(creators_.begin(), creators_.end(), [&](const Creator& c) {
    return c.classification == classification && c.registrantId == registrantId;
  });
  // An unknown pair changes nothing. Otherwise the creator leaves the list before its overrides
  // are destroyed, so an override made during that time cannot come from it.
  if (it == creators_.end()) return MS::kFailure;
  creators_.erase(it);
  destroyWhere([&](const Override& o) { return o.classification == classification && o.registrantId == registrantId; });
  // Nodes of that classification may be drawn by another registrant now.
  destroyWhere([](const Override& o) { return o.object == nullptr; });
  return MS::kSuccess;
}

// The result points into creators_ and holds only until that list changes.
const Vp2State::Creator* Vp2State::creatorFor(const std::string& classification) const {
  // A classification may list several, separated by colons; the first with a creator wins.
  std::size_t start = 0;
  // The test is <= so that a trailing colon yields an empty last part, which substr allows at
  // exactly the string's end.
  while (start <= classification.size()) {
    std::size_t colon = classification.find(':', start);
    std::string part = classification.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Only parts with this 15-character prefix count, and the whole part must then equal the
    // registered classification. In "texture/2d:drawdb/geometry/x" the first part is passed over
    // and the second, from position 11, is looked up.
    if (part.compare(0, 15, "drawdb/geometry") == 0)
      for (const Creator& c : creators_)
        if (c.classification == part) return &c;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return nullptr;
}

// The owner is made the active plug-in while its destructors run, so that a texture acquired there
// is charged to it.
void Vp2State::destroy(Override& o) {
  PluginManager::ActiveScope scope(session_.plugins(), o.owner);
  delete o.object;
  o.object = nullptr;
  delete o.data;
  o.data = nullptr;
}

void Vp2State::destroyWhere(const std::function<bool(const Override&)>& pred) {
  // Destructors run plug-in code, which may acquire or release textures but must not
  // see a half-updated list: take the doomed entries out first.
  std::vector<Override> doomed;
  for (auto it = overrides_.begin(); it != overrides_.end();) {
    if (pred(*it)) {
      // The entry is a plain copy with the same raw pointers, and erasing the original frees
      // nothing. The delete happens once, in destroy.
      doomed.push_back(*it);
      it = overrides_.erase(it);
    } else {
      ++it;
    }
  }
  for (Override& o : doomed) destroy(o);
}

void Vp2State::pruneOverrides() {
  destroyWhere([](const Override& o) {
    // A node can be alive yet out of the scene. It loses its override too, and overrideFor makes a
    // new one if it is drawn again.
    NodePtr n = o.node.lock();
    return !n || !n->inScene;
  });
}

// Finds the node's override or makes it on first use. The address alone does not identify the
// node, since a new one may be allocated where a deleted one was; the expired check keeps it from
// getting the old node's override.
MHWRender::MPxDrawOverride* Vp2State::overrideFor(Node& node) {
  for (Override& o : overrides_)
    if (o.key == &node && !o.node.expired()) return o.object;
  const Creator* c = creatorFor(node.type->classification);
  if (!c) return nullptr;
  Override o;
  o.node = node.shared_from_this();
  o.key = &node;
  // These are copied from the creator's entry because the override lives on after creators_
  // changes, and deregistration finds it by them.
  o.classification = c->classification;
  o.registrantId = c->registrantId;
  o.owner = c->owner;
  {
    PluginManager::ActiveScope scope(session_.plugins(), c->owner);
    o.object = c->creator(scene::objectOf(node.shared_from_this()));
  }
  // A null result from the creator is stored as well, so the creator is not asked again on each
  // frame. registerCreator and deregisterCreator clear such entries to allow another try.
  overrides_.push_back(o);
  return o.object;
}

// True means the override was asked to prepare, even if it painted nothing; false means the node
// has no override or one for another interface.
bool Vp2State::drawNode(Node& node, const ViewFrame& frame, QImage& image) {
  MHWRender::MPxDrawOverride* ov = overrideFor(node);
  if (!ov) return false;
  Override* rec = nullptr;
  // This points into overrides_, so it is good only until plug-in code runs that could change the
  // list. That is why it is looked up again after the drawing.
  for (Override& o : overrides_)
    if (o.object == ov) rec = &o;
  PluginManager::ActiveScope scope(session_.plugins(), rec->owner);
  // An override that cannot draw with the renderer's interface is left out.
  if (!(ov->supportedDrawAPIs() & renderer_->drawAPI())) return false;
  const MDagPath objPath = scene::PathAccess::make(node.shared_from_this());
  FrameContext context(frame);
  // The data is taken out of the record before the override runs. If the override is destroyed
  // during the preparation, destroy finds null there and cannot delete the data a second time.
  MUserData* old = rec->data;
  rec->data = nullptr;
  // The override may hand back the old data to reuse it, new data, or null.
  MUserData* data = ov->prepareForDraw(objPath, frame.camera, context, old);
  // Whatever the override did not hand back is the host's to delete.
  if (old && old != data) delete old;
  // Only the address is compared, since ov may already be deleted when this is asked.
  auto alive = [&] {
    return std::any_of(overrides_.begin(), overrides_.end(), [ov](const Override& o) { return o.object == ov; });
  };
  // Its creator may have been deregistered from inside the preparation.
  if (!alive()) {
    delete data;
    return true;
  }
  if (ov->hasUIDrawables()) {
    Drawables drawables;
    ov->addUIDrawables(objPath, drawables.manager(), context, data);
    // Painting waits until the override has finished adding its drawables.
    drawables.paint(image);
  }
  // The override may have been replaced while its code ran (a deregistration from inside
  // a draw); the data then has no owner left but us.
  rec = nullptr;
  // When a record is found, it keeps the data, which prepareForDraw gets back as old on the next
  // draw.
  for (Override& o : overrides_)
    if (o.object == ov) rec = &o;
  if (data && (data->deleteAfterUse() || !rec))
    delete data;
  else if (rec)
    rec->data = data;
  return true;
}

// Clears what a plug-in leaves behind. The owner's record must still exist, as its name goes into
// the warnings.
void Vp2State::dropOwnedBy(PluginRecord* owner, bool warn) {
  // A null owner marks what was made with no plug-in active, and must not be swept up here.
  if (!owner) return;
  Messages& msg = session_.messages();
  // The overrides go first, so their destructors can release their own textures; only what remains
  // afterwards is reported as left.
  destroyWhere([owner](const Override& o) { return o.owner == owner; });
  for (auto it = creators_.begin(); it != creators_.end();) {
    if (it->owner == owner) {
      if (warn)
        msg.warning("Plug-in \"" + owner->name + "\" left draw override creator \"" + it->registrantId + "\" for \"" +
                    it->classification + "\" registered; removed");
      it = creators_.erase(it);
    } else {
      ++it;
    }
  }
  // The names are gathered first because freeTexture erases from the map being walked.
  std::vector<std::string> leaked;
  for (const auto& kv : textures_)
    if (kv.second.owner == owner) leaked.push_back(kv.first);
  for (const std::string& name : leaked) freeTexture(name);
  if (warn && !leaked.empty())
    msg.warning("Plug-in \"" + owner->name + "\" left " + std::to_string(leaked.size()) +
                " texture(s) acquired; released");
}

Vp2State& vp2(Session& session) { return session.vp2(); }

namespace {

// Hidden when its own or any ancestor's visibility is off.
bool visible(Node& n) {
  // A node without a visibility attribute does not hide anything, and the world node itself is not
  // tested.
  for (Node* p = &n; p && !p->isWorld(); p = p->parent) {
    scene::AttrPtr v = p->findAttribute("visibility");
    if (v && p->plug(v.get())->number == 0.0) return false;
  }
  return true;
}

}  // namespace

// Returns how many nodes were drawn. Nodes paint onto the same image in the order of dagOrder.
int drawPluginOverrides(Session& session, const ViewFrame& frame, QImage& image) {
  Vp2State& state = session.vp2();
  state.pruneOverrides();
  int drawn = 0;
  // The list is taken first: an override may change the scene while it draws.
  for (const NodePtr& n : session.scene().dagOrder()) {
    // Being in the scene is tested for each node at its turn, since one drawn earlier may have
    // removed it. Only locators of types that belong to a plug-in are drawn.
    if (!n->inScene || !n->type->owner || n->type->pxType != MPxNode::kLocatorNode || !visible(*n)) continue;
    if (state.drawNode(*n, frame, image)) ++drawn;
  }
  return drawn;
}

// ---------------------------------------------------------------------------------------
// Frame contexts

FrameContext::FrameContext(const ViewFrame& frame) { Vp2Access::setFrame(*this, &frame); }
// The context holds a pointer to the frame and does not own it, so the frame must outlive the
// context.
FrameContext::~FrameContext() = default;

}  // namespace mqhost::ui

using mqhost::ui::Vp2Access;
using mqhost::ui::Vp2State;

OPENMAYA_MAJOR_NAMESPACE_OPEN
namespace MHWRender {

MFrameContext::MFrameContext() = default;
MFrameContext::~MFrameContext() = default;

// Without a frame the call fails and leaves the four outputs as they were. The origin is reported
// as 0, 0.
MStatus MFrameContext::getViewportDimensions(int& originX, int& originY, int& width, int& height) const {
  const mqhost::ui::ViewFrame* f = Vp2Access::frame(*this);
  if (!f) return MS::kFailure;
  originX = originY = 0;
  width = f->projection.portWidth();
  height = f->projection.portHeight();
  return MS::kSuccess;
}

void MFrameContext::worldToViewport(const MPoint& worldPoint, double& x_pos, double& y_pos) const {
  const mqhost::ui::ViewFrame* f = Vp2Access::frame(*this);
  // A point behind a perspective eye lands where the plain perspective divide puts it,
  // mirrored through the eye; only a point at the eye itself (or a view that cannot
  // project) lands at the origin. The reference gives no failure for either.
  x_pos = y_pos = 0.0;
  if (f) f->projection.worldToView(worldPoint, x_pos, y_pos);
}

MDagPath MFrameContext::getCurrentCameraPath(MStatus* ReturnStatus) const {
  const mqhost::ui::ViewFrame* f = Vp2Access::frame(*this);
  // The status pointer is optional. An invalid camera path is still returned, with failure as its
  // status.
  if (ReturnStatus) *ReturnStatus = f && f->camera.isValid() ? MS::kSuccess : MS::kFailure;
  return f ? f->camera : MDagPath();
}

MDrawContext::MDrawContext() = default;
MDrawContext::~MDrawContext() = default;

// ---------------------------------------------------------------------------------------
// MPxDrawOverride

MPxDrawOverride::MPxDrawOverride(const MObject& obj, GeometryDrawOverrideCb callback, bool isAlwaysDirty)
    : object_(obj), callback_(callback), alwaysDirty_(isAlwaysDirty) {}
MPxDrawOverride::~MPxDrawOverride() = default;

// The renderer reports kOpenGLCoreProfile, a different bit, so an override that keeps this default
// is left out by drawNode. It has to name the core profile to be drawn.
DrawAPI MPxDrawOverride::supportedDrawAPIs() const { return kOpenGL; }
bool MPxDrawOverride::isBounded(const MDagPath&, const MDagPath&) const { return true; }
MBoundingBox MPxDrawOverride::boundingBox(const MDagPath&, const MDagPath&) const { return MBoundingBox(); }
MMatrix MPxDrawOverride::transform(const MDagPath& objPath, const MDagPath&) const {
  return objPath.inclusiveMatrix();
}
bool MPxDrawOverride::disableInternalBoundingBoxDraw() const { return false; }
bool MPxDrawOverride::excludedFromPostEffects() const { return true; }
bool MPxDrawOverride::isTransparent() const { return false; }
// An override must return true here for drawNode to call its addUIDrawables.
bool MPxDrawOverride::hasUIDrawables() const { return false; }
void MPxDrawOverride::addUIDrawables(const MDagPath&, MUIDrawManager&, const MFrameContext&, const MUserData*) {}

// ---------------------------------------------------------------------------------------
// MDrawRegistry

MStatus MDrawRegistry::registerDrawOverrideCreator(const MString& drawClassification, const MString& registrantId,
                                                   DrawOverrideCreator creator) {
  // Without a current session there is no registry to enter the creator in, so the call fails.
  Session* s = Session::currentOrNull();
  if (!s) return MS::kFailure;
  return s->vp2().registerCreator(mqhost::ui::str(drawClassification), mqhost::ui::str(registrantId), creator);
}

MStatus MDrawRegistry::deregisterDrawOverrideCreator(const MString& drawClassification, const MString& registrantId) {
  Session* s = Session::currentOrNull();
  if (!s) return MS::kFailure;
  return s->vp2().deregisterCreator(mqhost::ui::str(drawClassification), mqhost::ui::str(registrantId));
}

// ---------------------------------------------------------------------------------------
// MRenderer, MTextureManager, MTexture

MRenderer* MRenderer::theRenderer(bool) {
  // The argument is ignored. The renderer belongs to the session's state and must not be deleted
  // or kept beyond it.
  Session* s = Session::currentOrNull();
  return s ? s->vp2().renderer() : nullptr;
}

MTextureManager* MRenderer::getTextureManager() const {
  Session* s = Session::currentOrNull();
  return s ? s->vp2().textureManager() : nullptr;
}

DrawAPI MRenderer::drawAPI() const { return kOpenGLCoreProfile; }
bool MRenderer::drawAPIIsOpenGL() const { return true; }

MTexture* MTextureManager::acquireTexture(const MString& textureName, const MTextureDescription& textureDesc,
                                          const void* pixelData, bool generateMipMaps) {
  Session* s = Session::currentOrNull();
  return s ? s->vp2().acquireTexture(mqhost::ui::str(textureName), textureDesc, pixelData, generateMipMaps) : nullptr;
}

void MTextureManager::releaseTexture(MTexture* texture) const {
  // Without a session the call does nothing.
  if (Session* s = Session::currentOrNull()) s->vp2().releaseTexture(texture);
}

void MTexture::textureDescription(MTextureDescription& desc) const {
  // The description is left as the caller passed it when the texture has no store.
  if (auto st = Vp2State::storeOf(this)) desc = st->description;
}

unsigned int MTexture::bytesPerPixel() const {
  auto st = Vp2State::storeOf(this);
  return st ? mqhost::ui::formatBytes(st->description.fFormat) : 0;
}

// Replaces all texels or a region. The checks come before any write, so a refused call leaves the
// texture unchanged.
MStatus MTexture::update(const void* pixelData, bool generateMipMaps, unsigned int rowPitch,
                         MTextureUpdateRegion* region) {
  auto st = Vp2State::storeOf(this);
  if (!st || !pixelData) return MS::kInvalidParameter;
  const unsigned int w = st->description.fWidth, h = st->description.fHeight;
  unsigned int x0 = 0, y0 = 0, x1 = w, y1 = h;
  if (region) {
    // The maxima are exclusive: a range of 0 to 4 covers 4 texels, and a maximum equal to the
    // width is allowed.
    x0 = region->fXRangeMin, x1 = region->fXRangeMax, y0 = region->fYRangeMin, y1 = region->fYRangeMax;
    if (x0 >= x1 || y0 >= y1 || x1 > w || y1 > h) return MS::kInvalidParameter;
  }
  // The pitch is measured against the region, not the texture: 10 texels of 4 bytes need at least
  // 40.
  if (rowPitch != 0 && rowPitch < (x1 - x0) * mqhost::ui::formatBytes(st->description.fFormat))
    return MS::kInvalidParameter;
  mqhost::ui::writePixels(*st, pixelData, rowPitch, x0, y0, x1 - x0, y1 - y0);
  // Lower levels exist only as long as each upload rebuilds them; a region rebuilds
  // only what it feeds, so its cost follows its size.
  st->updated(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1), generateMipMaps);
  return MS::kSuccess;
}

}  // namespace MHWRender
OPENMAYA_NAMESPACE_CLOSE

namespace mqhost::ui {

const MObject& Vp2Access::object(const MHWRender::MPxDrawOverride& o) { return o.object_; }
bool Vp2Access::alwaysDirty(const MHWRender::MPxDrawOverride& o) { return o.alwaysDirty_; }

}  // namespace mqhost::ui
