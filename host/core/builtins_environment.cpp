// about, internalVar, optionVar.
#include <cstdlib>

#include "core/builtins.h"

namespace mqhost {

using mel::Type;
using mel::Value;

void registerEnvironmentBuiltins(Session& s) {
  {
    MSyntax sx;
    sx.addFlag("-b", "-batch");
    sx.addFlag("-v", "-version");
    sx.addFlag("-api", "-apiVersion");
    sx.addFlag("-li", "-linux");
    sx.addFlag("-win", "-windows");
    sx.addFlag("-nt", "-nt");
    sx.addFlag("-mac", "-macOS");
    sx.addFlag("-os", "-operatingSystem");
    sx.addFlag("-p", "-product");
    addBuiltin(s, "about", sx, [](BuiltinCall& c) -> Value {
      if (c.db.isFlagSet("-b")) return Value(c.session.batch() ? 1 : 0);
      if (c.db.isFlagSet("-v")) return Value("2019");
      if (c.db.isFlagSet("-api")) return Value(20190300);
      if (c.db.isFlagSet("-li")) return Value(1);
      if (c.db.isFlagSet("-win") || c.db.isFlagSet("-nt") || c.db.isFlagSet("-mac")) return Value(0);
      if (c.db.isFlagSet("-os")) return Value("linux64");
      return Value("mqhost, a stand-in for the host's 2019 API");
    });
  }
  {
    MSyntax sx;
    sx.addFlag("-upd", "-userPrefDir");
    sx.addFlag("-uad", "-userAppDir");
    sx.addFlag("-usd", "-userScriptDir");
    sx.addFlag("-utd", "-userTmpDir");
    sx.addFlag("-uwd", "-userWorkspaceDir");
    addBuiltin(s, "internalVar", sx, [](BuiltinCall& c) -> Value {
      const std::string prefs = c.session.userPrefDir();  // ends in '/'
      const std::string app = prefs.substr(0, prefs.rfind('/', prefs.size() - 2) + 1);
      if (c.db.isFlagSet("-upd")) return Value(prefs);
      if (c.db.isFlagSet("-uad")) return Value(app);
      if (c.db.isFlagSet("-usd")) return Value(app + "scripts/");
      if (c.db.isFlagSet("-uwd")) return Value(app + "projects/");
      if (c.db.isFlagSet("-utd")) {
        const char* t = std::getenv("TMPDIR");
        std::string dir = t && *t ? t : "/tmp";
        if (dir.back() != '/') dir += '/';
        return Value(dir);
      }
      c.fail("internalVar: a flag is required");
    });
  }
  {
    MSyntax sx;
    sx.addFlag("-iv", "-intValue", MSyntax::kString, MSyntax::kLong);
    sx.addFlag("-fv", "-floatValue", MSyntax::kString, MSyntax::kDouble);
    sx.addFlag("-sv", "-stringValue", MSyntax::kString, MSyntax::kString);
    sx.addFlag("-iva", "-intValueAppend", MSyntax::kString, MSyntax::kLong);
    sx.addFlag("-fva", "-floatValueAppend", MSyntax::kString, MSyntax::kDouble);
    sx.addFlag("-sva", "-stringValueAppend", MSyntax::kString, MSyntax::kString);
    sx.addFlag("-ex", "-exists", MSyntax::kString);
    sx.addFlag("-rm", "-remove", MSyntax::kString);
    sx.addFlag("-q", "-query", MSyntax::kString);
    sx.addFlag("-as", "-arraySize", MSyntax::kString);
    sx.addFlag("-ca", "-clearArray", MSyntax::kString);
    sx.addFlag("-l", "-list");
    for (const char* f : {"-iv", "-fv", "-sv", "-iva", "-fva", "-sva", "-rm"}) sx.makeFlagMultiUse(f);
    addBuiltin(s, "optionVar", sx, [](BuiltinCall& c) -> Value {
      OptionVars& vars = c.session.optionVars();
      if (c.db.isFlagSet("-ex")) return Value(vars.exists(c.flagString("-ex")) ? 1 : 0);
      if (c.db.isFlagSet("-q")) {
        const Value* v = vars.find(c.flagString("-q"));
        return v ? *v : Value(0);
      }
      if (c.db.isFlagSet("-as")) {
        const Value* v = vars.find(c.flagString("-as"));
        return Value(v ? static_cast<int>(v->isArray() ? v->size() : 1) : 0);
      }
      if (c.db.isFlagSet("-l")) return strings(vars.names());
      if (c.db.isFlagSet("-ca")) {
        const std::string name = c.flagString("-ca");
        if (const Value* v = vars.find(name))
          if (v->isArray()) vars.set(name, Value::defaultOf(v->type()));
        return Value();
      }
      // Setting flags may repeat; they apply in the order given.
      struct Setter { const char* flag; Type type; bool append; };
      for (const Setter& st : {Setter{"-iv", Type::Int, false}, Setter{"-fv", Type::Float, false},
                               Setter{"-sv", Type::String, false}, Setter{"-iva", Type::Int, true},
                               Setter{"-fva", Type::Float, true}, Setter{"-sva", Type::String, true}}) {
        for (unsigned u = 0; u < c.db.numberOfFlagUses(st.flag); ++u) {
          MArgList a;
          c.db.getFlagArgumentList(st.flag, u, a);
          const std::string name = a.asString(0).asChar();
          if (name.empty()) c.fail("optionVar: the variable name is empty");
          Value v = st.type == Type::Int ? Value(a.asInt(1))
                  : st.type == Type::Float ? Value(a.asDouble(1))
                                           : Value(std::string(a.asString(1).asChar(), a.asString(1).length()));
          if (st.append) vars.append(name, v); else vars.set(name, v);
        }
      }
      for (unsigned u = 0; u < c.db.numberOfFlagUses("-rm"); ++u) {
        MArgList a;
        c.db.getFlagArgumentList("-rm", u, a);
        vars.remove(a.asString(0).asChar());
      }
      return Value();
    });
  }
}

}  // namespace mqhost
