// The examples of README.md and docs/*.md run as shown, twice in a row, on this build:
// every `build/release/bin/mqhost …` line of a README block as a shell command, and every
// ```mel block of the docs as a script in a fresh batch host with the plug-in loaded.
// A block can name what it needs first in an HTML comment on the line before it,
// `<!-- example setup: MEL -->`, or why it cannot run here, `<!-- example not run: why -->`.
// Paths under /tmp/ go to a folder of the test's own (TMPDIR, which `internalVar
// -userTmpDir` follows), and the user preferences too.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Example {
  std::string where;  // file:line of the block
  std::string code;
  std::string setup;
  std::string notRun;  // why not, or empty
  bool shell = false;
};

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A shell line without its trailing comment (a '#' outside quotes after a blank).
std::string withoutComment(const std::string& line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '#' && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return trim(line.substr(0, i));
    }
  }
  return trim(line);
}

std::string directive(const std::string& line, const std::string& key) {
  const std::string open = "<!-- example " + key + ":";
  const std::string t = trim(line);
  if (t.rfind(open, 0) != 0 || t.size() < open.size() + 3 || t.compare(t.size() - 3, 3, "-->") != 0)
    return std::string();
  return trim(t.substr(open.size(), t.size() - open.size() - 3));
}

std::vector<Example> examplesOf(const std::string& file, bool readme) {
  std::vector<Example> out;
  std::istringstream in(readText(std::string(MQ_SOURCE_DIR) + "/" + file));
  std::string line, previous;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string t = trim(line);
    if (t.rfind("```", 0) != 0) {
      if (!t.empty()) previous = t;
      continue;
    }
    const std::string lang = t.substr(3);
    Example e;
    e.where = file + ":" + std::to_string(number);
    e.setup = directive(previous, "setup");
    e.notRun = directive(previous, "not run");
    std::string body;
    while (std::getline(in, line) && trim(line).rfind("```", 0) != 0) {
      ++number;
      body += line + "\n";
    }
    ++number;
    previous.clear();
    if (lang == "mel") {
      e.code = body;
      out.push_back(e);
    } else if (readme && lang.empty()) {
      std::istringstream lines(body);
      std::string l;
      while (std::getline(lines, l))
        if (trim(l).rfind("build/release/bin/mqhost ", 0) == 0) {
          Example s = e;
          s.code = withoutComment(l);
          s.shell = true;
          out.push_back(s);
        }
    }
  }
  return out;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

TEST(DocExamples, RunAsShownTwiceInARow) {
  std::vector<Example> all = examplesOf("README.md", true);
  for (const QString& doc : QDir(MQ_SOURCE_DIR "/docs").entryList({"*.md"}, QDir::Files, QDir::Name)) {
    const std::vector<Example> more = examplesOf("docs/" + doc.toStdString(), false);
    all.insert(all.end(), more.begin(), more.end());
  }
  int shellLines = 0, melBlocks = 0;
  for (const Example& e : all) (e.shell ? shellLines : melBlocks) += 1;
  // The README's own command lines and the scripting guide's blocks at least.
  ASSERT_GE(shellLines, 4);
  ASSERT_GE(melBlocks, 8);

  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", tmp.path());
  env.insert("XDG_CONFIG_HOME", tmp.path() + "/config");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  const std::string mqhost = MQHOST_EXE;
  for (int round = 1; round <= 2; ++round) {
    for (const Example& e : all) {
      SCOPED_TRACE(e.where + " (round " + std::to_string(round) + "): " + e.code);
      if (!e.notRun.empty()) {
        if (round == 1) std::cout << "not run: " << e.where << ": " << e.notRun << "\n";
        continue;
      }
      QProcess p;
      p.setProcessEnvironment(env);
      p.setWorkingDirectory(MQ_SOURCE_DIR);
      if (e.shell) {
        std::string line = replaceAll(e.code, "/tmp/", dir + "/");
        line = mqhost + line.substr(std::string("build/release/bin/mqhost").size());
        p.start("/bin/sh", {"-c", QString::fromStdString(line)});
      } else {
        const std::string script = dir + "/example.mel";
        std::ofstream(script) << replaceAll(e.setup + "\n" + e.code, "/tmp/", dir + "/");
        p.start(QString::fromStdString(mqhost),
                {"-batch", "-load", "marquill2", "-script", QString::fromStdString(script)});
      }
      ASSERT_TRUE(p.waitForFinished(120000));
      const std::string err = p.readAllStandardError().toStdString();
      EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err;
      EXPECT_EQ(p.exitCode(), 0) << err;
      EXPECT_EQ(err.find("// Error"), std::string::npos) << err;
    }
  }
}

}  // namespace
