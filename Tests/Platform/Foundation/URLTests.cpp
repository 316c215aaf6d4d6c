#include "Platform/Foundation/URL.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using namespace std::string_literals;

URL read(std::string_view text)
{
    const auto url = URL::fromString(text);
    if (!url) {
        ADD_FAILURE() << "no URL: " << text;
        return URL::fileURLWithPath("/");
    }
    return *url;
}

TEST(URL, KeepsTheTextAsItStands)
{
    for (const char *text :
         {"https://qrvx.example/", "HTTP://Example.COM:8080/a%20b?q=1&r=%2f#top",
          "mailto:a@b.example", "file:///usr/share", "urn:qrvx:parvane", "relative/path",
          "//host/path", "?query", "#part", "/", "a", "http://[2001:db8::1]:80/x",
          "http://user:word@host/", "x:", "http://host:/", "data:text/plain,hello"})
        EXPECT_EQ(read(text).absoluteString(), text);
}

TEST(URL, RefusesWhatIsNoURL)
{
    for (const std::string &text : {""s,
                                    " "s,
                                    "https://qrvx.example/ "s,
                                    " https://qrvx.example/"s,
                                    "a b"s,
                                    "a\tb"s,
                                    "a\nb"s,
                                    "a\0b"s,
                                    "a\x7f"s,
                                    "https://qrvx.example/\xC3\xA4"s,
                                    "caf\xC3\xA9"s,
                                    "a%"s,
                                    "a%2"s,
                                    "a%zz"s,
                                    "a%2x"s,
                                    "http://host/%"s,
                                    "a<b"s,
                                    "a>b"s,
                                    "a\"b"s,
                                    "a\\b"s,
                                    "a^b"s,
                                    "a`b"s,
                                    "a{b"s,
                                    "a|b"s,
                                    "a}b"s,
                                    ":"s,
                                    "://host"s,
                                    "1http://host"s,
                                    "ht_tp://host"s,
                                    "a b:c"s,
                                    "http://host:80a/"s,
                                    "http://[::1/"s,
                                    "http://[]/"s,
                                    "http://a]b/"s,
                                    "http://a@b@c/"s,
                                    "a#b#c"s,
                                    "a[b]"s,
                                    "http://host?[x]"s})
        EXPECT_EQ(URL::fromString(text), std::nullopt) << text;
}

TEST(URL, TakesSchemeAndHostApart)
{
    EXPECT_EQ(read("https://qrvx.example/a").scheme(), "https");
    EXPECT_EQ(read("https://qrvx.example/a").host(), "qrvx.example");
    EXPECT_EQ(read("https://user:word@qrvx.example:443/a").host(), "qrvx.example");
    EXPECT_EQ(read("http://[2001:db8::1]:80/x").host(), "2001:db8::1");
    EXPECT_EQ(read("http://[2001:db8::1]").host(), "2001:db8::1");
    EXPECT_EQ(read("http://a%2Db/").host(), "a-b");
    EXPECT_EQ(read("https://qrvx.example?q").host(), "qrvx.example");
    EXPECT_EQ(read("mailto:a@b.example").host(), std::nullopt);
    EXPECT_EQ(read("file:///usr").host(), std::nullopt);
    EXPECT_EQ(read("relative/path").scheme(), std::nullopt);
    EXPECT_EQ(read("relative/path").host(), std::nullopt);
    EXPECT_EQ(read("a/b:c").scheme(), std::nullopt);
    EXPECT_EQ(read("//host/path").host(), "host");
}

TEST(URL, DecodesThePathWithoutItsTrailingSlash)
{
    EXPECT_EQ(read("file:///usr/share/").path(), "/usr/share");
    EXPECT_EQ(read("file:///").path(), "/");
    EXPECT_EQ(read("https://qrvx.example").path(), "");
    EXPECT_EQ(read("https://qrvx.example/").path(), "/");
    EXPECT_EQ(read("https://qrvx.example/a%20b/%C3%A4?q=/x#/y").path(), "/a b/\xC3\xA4");
    EXPECT_EQ(read("a%2fb").path(), "a/b");
    EXPECT_EQ(read("mailto:a@b.example").path(), "a@b.example");
}

TEST(URL, NamesTheLastComponentAndItsExtension)
{
    EXPECT_EQ(read("file:///a/b.tar.gz").lastPathComponent(), "b.tar.gz");
    EXPECT_EQ(read("file:///a/b.tar.gz").pathExtension(), "gz");
    EXPECT_EQ(read("file:///a/folder/").lastPathComponent(), "folder");
    EXPECT_EQ(read("https://qrvx.example/manual.pdf?x.y#z.w").pathExtension(), "pdf");
    EXPECT_EQ(read("file:///").lastPathComponent(), "/");
    EXPECT_EQ(read("https://qrvx.example").lastPathComponent(), "");
    EXPECT_EQ(read("file:///a.b/c").pathExtension(), "");
    EXPECT_EQ(read("file:///a/.hidden").pathExtension(), "");
    EXPECT_EQ(read("file:///a/..").pathExtension(), "");
    EXPECT_EQ(read("file:///a/b.").pathExtension(), "");
    EXPECT_EQ(read("file:///a/x%2Fy.m4a").lastPathComponent(), "x/y.m4a");
}

TEST(URL, FilePathsSurviveTheirTextForm)
{
    for (const std::string &path :
         {"/a b/c"s, "/100%/x"s, "/a#b?c"s, "/\xC3\xA4/\xE2\x99\xAB.m4a"s, "/quote'\"\\"s,
          "/new\nline"s, "/not\xFFutf8"s, "/a+b:c@d"s, "/~user/a-b_c.d"s, "/[x]"s}) {
        const URL url = URL::fileURLWithPath(path);
        EXPECT_EQ(url.path(), path);
        EXPECT_TRUE(url.isFileURL());
        EXPECT_EQ(URL::fromString(url.absoluteString()), url) << url.absoluteString();
    }
    EXPECT_EQ(URL::fileURLWithPath("/a b/%").absoluteString(), "file:///a%20b/%25");
    EXPECT_EQ(URL::fileURLWithPath("/a:b;c").absoluteString(), "file:///a%3Ab%3Bc");
}

TEST(URL, RelativePathsAreTakenFromTheCurrentFolder)
{
    const std::string here = std::filesystem::current_path();
    EXPECT_EQ(URL::fileURLWithPath("no such file").path(), here + "/no such file");
    EXPECT_EQ(URL::fileURLWithPath("").path(), here);
}

TEST(URL, OnlyAFolderThatExistsGetsATrailingSlash)
{
    EXPECT_EQ(URL::fileURLWithPath("/usr").absoluteString(), "file:///usr/");
    EXPECT_EQ(URL::fileURLWithPath("/usr/").absoluteString(), "file:///usr/");
    EXPECT_EQ(URL::fileURLWithPath("/no/such/folder").absoluteString(), "file:///no/such/folder");
    EXPECT_EQ(URL::fileURLWithPath("/proc/self/exe").absoluteString(), "file:///proc/self/exe");
}

TEST(URL, KnowsAFileURLInAnyCase)
{
    EXPECT_TRUE(read("FILE:///a").isFileURL());
    EXPECT_FALSE(read("files:///a").isFileURL());
    EXPECT_FALSE(read("/a").isFileURL());
    EXPECT_FALSE(read("https://qrvx.example/file:").isFileURL());
}

TEST(URL, AppendsComponents)
{
    EXPECT_EQ(read("file:///a").appendingPathComponent("b").absoluteString(), "file:///a/b");
    EXPECT_EQ(read("file:///a/").appendingPathComponent("b").absoluteString(), "file:///a/b");
    EXPECT_EQ(read("file:///a/").appendingPathComponent("/b").absoluteString(), "file:///a/b");
    EXPECT_EQ(read("file:///a").appendingPathComponent("b c?").absoluteString(),
              "file:///a/b%20c%3F");
    EXPECT_EQ(read("https://qrvx.example").appendingPathComponent("x/y").absoluteString(),
              "https://qrvx.example/x/y");
    EXPECT_EQ(read("https://qrvx.example/a?q#f").appendingPathComponent("b").absoluteString(),
              "https://qrvx.example/a/b?q#f");
    EXPECT_EQ(read("?q").appendingPathComponent("b:c").absoluteString(), "b%3Ac?q");
}

TEST(URL, DeletesTheLastComponent)
{
    EXPECT_EQ(read("file:///a/b").deletingLastPathComponent().absoluteString(), "file:///a/");
    EXPECT_EQ(read("file:///a/b/").deletingLastPathComponent().absoluteString(), "file:///a/");
    EXPECT_EQ(read("file:///a").deletingLastPathComponent().absoluteString(), "file:///");
    EXPECT_EQ(read("file:///").deletingLastPathComponent().absoluteString(), "file:///");
    EXPECT_EQ(read("a").deletingLastPathComponent().absoluteString(), "./");
    EXPECT_EQ(read("https://qrvx.example/a/b?q#f").deletingLastPathComponent().absoluteString(),
              "https://qrvx.example/a/?q#f");
    EXPECT_EQ(read("https://qrvx.example").deletingLastPathComponent().absoluteString(),
              "https://qrvx.example/");
    EXPECT_EQ(read("https://qrvx.example:?q").deletingLastPathComponent().absoluteString(),
              "https://qrvx.example:/?q");
}

TEST(URL, ComparesAndPrintsItsText)
{
    EXPECT_EQ(read("a"), read("a"));
    EXPECT_NE(read("a"), read("A"));
    EXPECT_EQ(read("https://qrvx.example/").description(), "https://qrvx.example/");
}

} // namespace
