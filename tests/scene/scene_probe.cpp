// A plug-in for scene tests: a locator node carrying a custom data value, and a command
// that tells what the host did with them (which readers ran, with which file state).
//
//   probeLocator (locator, id 0x7f101): "probeData"/"pd" typed probeBlob,
//                                       "weight"/"wt" float in [0, 1], default 0.5
//   probeBlob    (data, id 0x7f102):    a text and raw bytes; the text "unwritable" makes
//                                       both writers fail, as a value that cannot be saved;
//                                       token version 2 logs every argument after the bytes
//                                       as each MArgList reader returns it
//   probeLog                            the log as string[]; -clear empties it
//   probeSetBlob NODE TEXT HEXBYTES      sets the node's probeData through MPlug
#include <cstring>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MIntArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MPxData.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

namespace {

std::vector<std::string>& log() {
  static std::vector<std::string> lines;
  return lines;
}

std::string fileState() {
  std::string s;
  if (MFileIO::isOpeningFile()) s += " opening";
  if (MFileIO::isImportingFile()) s += " importing";
  if (MFileIO::isReferencingFile()) s += " referencing";
  if (MFileIO::isReadingFile()) s += " reading";
  if (MFileIO::isWritingFile()) s += " writing";
  return s;
}

std::string toHex(const std::string& b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

bool fromHex(const std::string& h, std::string& out) {
  if (h.size() % 2) return false;
  out.clear();
  auto v = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  for (std::size_t i = 0; i < h.size(); i += 2) {
    int a = v(h[i]), b = v(h[i + 1]);
    if (a < 0 || b < 0) return false;
    out += static_cast<char>(a * 16 + b);
  }
  return true;
}

// MEL string literal: the escapes the host's reader knows.
std::string melQuote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    if (c == '\n') {
      q += "\\n";
      continue;
    }
    if (c == '\t') {
      q += "\\t";
      continue;
    }
    q += c;
  }
  return q + "\"";
}

class ProbeBlob : public MPxData {
 public:
  static const MTypeId id;
  static void* creator() { return new ProbeBlob; }

  // Tokens: version, text, hex of the bytes. Version 0 is refused, as a damaged value.
  MStatus readASCII(const MArgList& args, unsigned int& index) override {
    log().push_back("readASCII" + fileState() + " from " + std::to_string(index) + " of " +
                    std::to_string(args.length()));
    MStatus st;
    const int version = args.asInt(index++, &st);
    if (!st || version <= 0) return MS::kFailure;
    text = args.asString(index++, &st).asChar();
    if (!st) return MS::kFailure;
    std::string h = args.asString(index++, &st).asChar();
    if (!st || !fromHex(h, bytes)) return MS::kFailure;
    if (version == 2) echo(args, index);
    return MS::kSuccess;
  }
  // Version 2 is followed by any arguments, logged as every reader of MArgList sees them.
  static void echo(const MArgList& args, unsigned int& index) {
    std::string line = "args";
    for (; index < args.length(); ++index) {
      unsigned int at = index;
      const MStringArray strings = args.asStringArray(at);
      at = index;
      const MIntArray ints = args.asIntArray(at);
      at = index;
      const MDoubleArray doubles = args.asDoubleArray(at);
      line += " [" + std::string(args.asString(index).asChar()) + "|" + std::to_string(args.asInt(index)) + "|" +
              std::to_string(args.asDouble(index)) + "|" + (args.asBool(index) ? "t" : "f") + "|" +
              std::to_string(strings.length()) + strings[0].asChar() + "|" + std::to_string(ints.length()) +
              std::to_string(ints[0]) + "|" + std::to_string(doubles.length()) + std::to_string(doubles[0]) + "]";
    }
    MStatus past;
    args.asString(index, &past);
    line += " flag -mark at " + std::to_string(static_cast<int>(args.flagIndex("-mark"))) +
            (past ? " read past the end" : "");
    log().push_back(line);
  }
  MStatus writeASCII(std::ostream& out) override {
    if (text == "unwritable") {
      out << "0 \"half";  // what a writer leaves behind when it fails part way
      return MS::kFailure;
    }
    out << 1 << " " << melQuote(text) << "\n\t\t\"" << toHex(bytes) << "\"";
    return MS::kSuccess;
  }
  // Bytes: version u8, u32 text length, text, the rest are the bytes.
  MStatus readBinary(std::istream& in, unsigned int length) override {
    log().push_back("readBinary" + fileState() + " length " + std::to_string(length));
    std::string all(length, '\0');
    if (!in.read(&all[0], length)) return MS::kFailure;
    if (length < 5 || all[0] != 1) return MS::kFailure;
    unsigned int n = 0;
    std::memcpy(&n, &all[1], 4);
    if (n > length - 5) return MS::kFailure;
    text = all.substr(5, n);
    bytes = all.substr(5 + n);
    return MS::kSuccess;
  }
  MStatus writeBinary(std::ostream& out) override {
    out.put(1);
    if (text == "unwritable") return MS::kFailure;
    unsigned int n = static_cast<unsigned int>(text.size());
    out.write(reinterpret_cast<const char*>(&n), 4);
    out << text << bytes;
    return out ? MS::kSuccess : MS::kFailure;
  }
  void copy(const MPxData& src) override {
    log().push_back("copy");
    const auto& o = static_cast<const ProbeBlob&>(src);
    text = o.text;
    bytes = o.bytes;
  }
  MTypeId typeId() const override { return id; }
  MString name() const override { return "probeBlob"; }

  std::string text, bytes;
};
const MTypeId ProbeBlob::id(0x7f102);

class ProbeLocator : public MPxLocatorNode {
 public:
  static const MTypeId id;
  static MObject data, weight;
  static void* creator() { return new ProbeLocator; }
  static MStatus initialize() {
    MFnTypedAttribute t;
    data = t.create("probeData", "pd", ProbeBlob::id);
    t.setHidden(true);
    t.setConnectable(false);
    MFnNumericAttribute n;
    weight = n.create("weight", "wt", MFnNumericData::kFloat, 0.5);
    n.setKeyable(true);
    n.setMin(0.0);
    n.setMax(1.0);
    MStatus a = addAttribute(data);
    if (!a) return a;
    return addAttribute(weight);
  }
  void postConstructor() override {
    log().push_back("postConstructor" + fileState());
    if (MFileIO::isReadingFile()) return;
    MPlug p(thisMObject(), data);
    ProbeBlob blob;
    blob.text = "new";
    p.setMPxData(&blob);
  }
};
const MTypeId ProbeLocator::id(0x7f101);
MObject ProbeLocator::data;
MObject ProbeLocator::weight;

class ProbeLog : public MPxCommand {
 public:
  static void* creator() { return new ProbeLog; }
  static MSyntax syntax() {
    MSyntax s;
    s.addFlag("-c", "-clear");
    return s;
  }
  MStatus doIt(const MArgList& args) override {
    MStatus st;
    MArgDatabase db(syntax(), args, &st);
    if (!st) return st;
    if (db.isFlagSet("-c")) {
      log().clear();
      return MS::kSuccess;
    }
    MStringArray out;
    for (const std::string& l : log()) out.append(l.c_str());
    setResult(out);
    return MS::kSuccess;
  }
};

// probeSetBlob NODE TEXT HEX: the data round trip a plug-in does through MFnPluginData.
class ProbeSetBlob : public MPxCommand {
 public:
  static void* creator() { return new ProbeSetBlob; }
  MStatus doIt(const MArgList& args) override {
    if (args.length() != 3) return MS::kInvalidParameter;
    MSelectionList l;
    if (!l.add(args.asString(0))) return MS::kFailure;
    MObject node;
    l.getDependNode(0, node);
    MFnPluginData fn;
    MObject value = fn.create(ProbeBlob::id);
    auto* blob = static_cast<ProbeBlob*>(fn.data());
    if (!blob) return MS::kFailure;
    blob->text = args.asString(1).asChar();
    if (!fromHex(args.asString(2).asChar(), blob->bytes)) return MS::kInvalidParameter;
    MPlug plug = MFnDependencyNode(node).findPlug("probeData", false);
    MStatus st = plug.setValue(value);
    // The plug keeps its own copy: changing ours afterwards must not reach the node.
    blob->text += " (changed after set)";
    return st;
  }
};

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
  MFnPlugin plugin(obj, "Marquill tests", "3.1");
  MStatus st = plugin.registerData("probeBlob", ProbeBlob::id, ProbeBlob::creator);
  if (!st) return st;
  st = plugin.registerNode("probeLocator", ProbeLocator::id, ProbeLocator::creator, ProbeLocator::initialize,
                           MPxNode::kLocatorNode);
  if (!st) return st;
  st = plugin.registerCommand("probeLog", ProbeLog::creator, ProbeLog::syntax);
  if (!st) return st;
  return plugin.registerCommand("probeSetBlob", ProbeSetBlob::creator);
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
  MFnPlugin plugin(obj);
  plugin.deregisterCommand("probeSetBlob");
  plugin.deregisterCommand("probeLog");
  plugin.deregisterNode(ProbeLocator::id);
  return plugin.deregisterData(ProbeBlob::id);
}
