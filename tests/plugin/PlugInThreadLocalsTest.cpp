// The plug-in library's thread-local data, read from its ELF file. The host
// loads the library while it runs: the loader must place the library's
// thread-locals in the small room it keeps beside the threads' own at load
// time (initial-exec), where a shortage fails the load and the host tells it.
// A thread-local of the general-dynamic model (an import of __tls_get_addr)
// is taken from the heap at a thread's first use of it instead, and one with
// a destructor is registered there (__cxa_thread_atexit): both end the
// process when the heap is full, where nothing can tell it.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace PlugInThreadLocalsTests {

namespace {

// The room the loader keeps for libraries loaded later is about 1.6 KB on
// glibc 2.36 (the tunable glibc.rtld.optional_static_tls guarantees 512
// bytes), shared by every such library of the host.
const uint64_t cMostThreadLocalBytes = 256;

class PlugInThreadLocals : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream file(G_PLUGIN_LIBRARY_PATH, std::ios::binary | std::ios::ate);
        fBytes.resize(static_cast<size_t>(std::max<std::streamoff>(0, file.tellg())));
        file.seekg(0);
        file.read(&fBytes[0], static_cast<std::streamsize>(fBytes.size()));
        ASSERT_GE(fBytes.size(), sizeof(Elf64_Ehdr)) << G_PLUGIN_LIBRARY_PATH;
        std::memcpy(&fHeader, fBytes.data(), sizeof fHeader);
        ASSERT_EQ(0, std::memcmp(fHeader.e_ident, ELFMAG, SELFMAG));
        ASSERT_EQ(ELFCLASS64, fHeader.e_ident[EI_CLASS]);
        ASSERT_EQ(ET_DYN, fHeader.e_type);
    }

    template <class Record>
    Record At(uint64_t inOffset) const
    {
        Record record{};
        if (inOffset + sizeof record <= fBytes.size())
            std::memcpy(&record, fBytes.data() + inOffset, sizeof record);
        else
            ADD_FAILURE() << "a record past the end of the file at " << inOffset;
        return record;
    }

    std::vector<Elf64_Phdr> Segments() const
    {
        std::vector<Elf64_Phdr> segments;
        for (uint16_t i = 0; i < fHeader.e_phnum; ++i)
            segments.push_back(At<Elf64_Phdr>(fHeader.e_phoff + uint64_t(i) * fHeader.e_phentsize));
        return segments;
    }

    // The names of the symbols the library takes from other libraries.
    std::vector<std::string> Imports() const
    {
        std::vector<std::string> names;
        for (uint16_t i = 0; i < fHeader.e_shnum; ++i) {
            const auto section = At<Elf64_Shdr>(fHeader.e_shoff + uint64_t(i) * fHeader.e_shentsize);
            if (section.sh_type != SHT_DYNSYM)
                continue;
            const auto strings = At<Elf64_Shdr>(fHeader.e_shoff + uint64_t(section.sh_link) * fHeader.e_shentsize);
            for (uint64_t at = section.sh_offset; at + sizeof(Elf64_Sym) <= section.sh_offset + section.sh_size;
                 at += sizeof(Elf64_Sym)) {
                const auto symbol = At<Elf64_Sym>(at);
                if (symbol.st_shndx == SHN_UNDEF && symbol.st_name != 0 && strings.sh_offset + symbol.st_name < fBytes.size())
                    names.emplace_back(fBytes.c_str() + strings.sh_offset + symbol.st_name);
            }
        }
        return names;
    }

    std::string fBytes;
    Elf64_Ehdr fHeader{};
};

TEST_F(PlugInThreadLocals, NoneIsMadeOrRegisteredAtAThreadsFirstUse)
{
    const std::vector<std::string> imports = Imports();
    ASSERT_FALSE(imports.empty()) << "no dynamic symbols read";
    for (const std::string& name : imports) {
        EXPECT_NE("__tls_get_addr", name) << "a thread-local of the general- or local-dynamic model";
        EXPECT_NE(0u, name.rfind("__cxa_thread_atexit", 0)) << name << ": a thread-local with a destructor";
    }
}

TEST_F(PlugInThreadLocals, AllFitTheLoadersRoomForLaterLibraries)
{
    int tlsSegments = 0;
    for (const Elf64_Phdr& segment : Segments()) {
        if (segment.p_type != PT_TLS)
            continue;
        ++tlsSegments;
        EXPECT_LE(segment.p_memsz, cMostThreadLocalBytes) << "bytes of thread-local data";
    }
    EXPECT_LE(tlsSegments, 1);
    // Marked for the loader as needing its room at load time.
    bool staticTls = false;
    for (const Elf64_Phdr& segment : Segments()) {
        if (segment.p_type != PT_DYNAMIC)
            continue;
        for (uint64_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
             at += sizeof(Elf64_Dyn)) {
            const auto entry = At<Elf64_Dyn>(at);
            if (entry.d_tag == DT_NULL)
                break;
            if (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_STATIC_TLS))
                staticTls = true;
        }
    }
    EXPECT_TRUE(tlsSegments == 0 || staticTls) << "thread-locals without the initial-exec model";
}

}  // namespace

}  // namespace PlugInThreadLocalsTests
