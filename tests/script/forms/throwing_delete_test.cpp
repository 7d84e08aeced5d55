// A "delete" that throws, run by using as its block ends, the object's end (the variable
// that holds it runs none again as it goes): every way the block can end, in a function, a
// method or the page, with the try at each level, runs alike on the executable form and on
// the plain tree, compiled and after a save and a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/forms/forms_check.h"

namespace {

const char kClasses[] =
    "class R\n"
    "  public var tag = \"\";\n"
    "  public function delete()\n"
    "    echo(\"[del \", tag, \"]\");\n"
    "    if (tag <> \"quiet\") throw \"from delete \" + tag; end\n"
    "  end\n"
    "end\n"
    "function make(var tag) var r = new(\"R\"); r.tag = tag; return r; end\n"
    "function thrower() throw \"from thrower\"; end\n";

struct Way {
  const char* name;
  const char* body;  // the using block's statements
  bool loop;         // the using stands in a loop
};

const Way kWays[] = {
    {"ends", "echo(\"body \");", false},
    {"returns", "echo(\"body \"); return \"returned\";", false},
    {"throws", "echo(\"body \"); throw \"from body\";", false},
    {"a call throws", "echo(\"body \"); thrower();", false},
    {"breaks", "echo(\"body \"); break;", true},
    {"continues", "echo(\"body \"); continue;", true},
};

struct Subject {
  const char* name;
  const char* before;  // declares what the using takes
  const char* value;
};

const Subject kSubjects[] = {
    {"a variable's object", "var r = make(\"T\");", "r"},
    {"a temporary", "", "make(\"T\")"},
    {"an object whose delete is quiet", "var r = make(\"quiet\");", "r"},
};

std::string UsingStatement(const Way& way, const Subject& subject) {
  std::string text = std::string(subject.before) + "\n";
  if (way.loop) text += "var i = 0;\nfor (i = 0; i < 2; i++)\n";
  text += std::string("using (") + subject.value + ")\n" + way.body + "\nend\n";
  if (way.loop) text += "end\n";
  return text;
}

// Where the using stands and where the try is; the using's statement goes in for %s.
struct Place {
  const char* name;
  std::string (*page)(const std::string& statement);
};

const Place kPlaces[] = {
    {"a function, the try on the page",
     [](const std::string& u) {
       return "function f()\n" + u + "return \"done\";\nend\n" +
              "try echo(f()); catch (var e) echo(\"caught \", e); end echo(\" after\");\n";
     }},
    {"a function, the try in it",
     [](const std::string& u) {
       return "function f()\ntry\n" + u + "catch (var e) echo(\"caught in f \", e); end\nreturn \"done\";\nend\n" +
              "echo(f(), \" after\");\n";
     }},
    {"a function, the try in its caller",
     [](const std::string& u) {
       return "function f()\n" + u + "return \"done\";\nend\n" +
              "function g() try return f(); catch (var e) echo(\"caught in g \", e); end return \"g\"; end\n" +
              "echo(g(), \" after\");\n";
     }},
    {"a function, no try", [](const std::string& u) {
       return "function f()\n" + u + "return \"done\";\nend\necho(f(), \" after\");\n";
     }},
    {"a method, the try on the page",
     [](const std::string& u) {
       return "class M public function Run()\n" + u + "return \"done\";\nend end\n" +
              "try echo(new(\"M\").Run()); catch (var e) echo(\"caught \", e); end echo(\" after\");\n";
     }},
    {"the page, in a try",
     [](const std::string& u) { return "try\n" + u + "catch (var e) echo(\"caught \", e); end echo(\" after\");\n"; }},
    {"the page, no try", [](const std::string& u) { return u + "echo(\" after\");\n"; }},
};

std::string Page(const Way& way, const Subject& subject, const Place& place) {
  return std::string("@{\n") + kClasses + place.page(UsingStatement(way, subject)) + "}";
}

TEST(ThrowingDelete, EveryWayOutOfUsingRunsAlikeOnBothForms) {
  for (const Way& way : kWays) {
    for (const Subject& subject : kSubjects) {
      for (const Place& place : kPlaces) {
        const std::string page = Page(way, subject, place);
        const forms::Verdict verdict = forms::CheckForms(page);
        ASSERT_TRUE(verdict.compiled) << verdict.compileError << "\n" << page;
        EXPECT_EQ(verdict.mismatch, "") << way.name << ", " << subject.name << ", " << place.name << ":\n" << page;
      }
    }
  }
}

// What the runs give: the error "delete" lets out goes to the code that let the object go,
// unless another error is already leaving, which then goes on alone.
TEST(ThrowingDelete, TheErrorReachesTheTryOfTheCodeThatLetTheObjectGo) {
  const struct {
    const char* what;
    std::string page;
    const char* output;
  } cases[] = {
      {"the body ends: using's delete throws, and the variable dropped as that error leaves runs none again",
       Page(kWays[0], kSubjects[0], kPlaces[0]), "body [del T]caught from delete T after"},
      {"the body throws: using's delete throws instead",
       Page(kWays[2], kSubjects[0], kPlaces[0]), "body [del T]caught from delete T after"},
      {"a quiet delete lets the body's error through",
       Page(kWays[2], kSubjects[2], kPlaces[0]), "body [del quiet]caught from body after"},
      {"the try in the function", Page(kWays[1], kSubjects[1], kPlaces[1]),
       "body [del T]caught in f from delete Tdone after"},
      {"the same page from outside",
       "@{ class R public function delete() throw \"from delete\"; end end\n"
       "function f() var r = new(\"R\"); using (r) echo(\"x\"); end end\n"
       "try f(); catch (var e) echo(\"caught \", e, \"\\n\"); end echo(\"after\\n\"); }",
       "xcaught from delete\nafter\n"},
  };
  for (const auto& c : cases) {
    std::string why;
    sobject<CMetaModule> module = forms::CompileModule(c.page, &why);
    ASSERT_TRUE(module) << c.what << ": " << why;
    for (const bool plain : {true, false}) {
      const forms::Run run = forms::RunOn(module.get(), plain);
      EXPECT_EQ(run.result, 0) << c.what << (plain ? ", plain tree: " : ", executable form: ") << run.error;
      EXPECT_EQ(run.output, c.output) << c.what << (plain ? ", plain tree" : ", executable form");
    }
  }
}

}  // namespace
