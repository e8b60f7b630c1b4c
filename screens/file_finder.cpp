/*
 * Walks a folder tree from the settings' root with FindFirstFileW and FindNextFileW, keeping the
 * entries that pass the mask lists and summing their sizes. Find clears the results and calls
 * FindRecursive. FindRecursive pulls entries one at a time through FindNextMatch, filters them
 * with Matches, and descends into accepted folders when recursion is on. It stops at every level
 * once the cancel word is seen. A mask list is split on ';' and each mask is tested with the
 * non-recursive Glob.
 */
#include "file_finder.h"

#include <cwctype>

namespace {

bool SameLetter(WCHAR a, WCHAR b) { return a == b || std::towupper(a) == std::towupper(b); }

// Anchored glob with backtracking to the last '*': linear in practice and
// never recursive, so a hostile name cannot blow the stack.
bool Glob(const WCHAR* mask, const WCHAR* name)
{
    // star remembers the last '*' seen, and resume the name position it was tried from; on a
    // mismatch the star swallows one more character. Example: for "a*c" on "abbc", 'c' fails
    // against 'b' twice, the star absorbs "bb", then 'c' matches and the mask ends.
    const WCHAR* star = nullptr;
    const WCHAR* resume = nullptr;
    while (*name) {
        if (*mask == L'*') {
            star = mask++;
            resume = name;
        } else if (*mask && (*mask == L'?' || SameLetter(*mask, *name))) {
            ++mask;
            ++name;
        } else if (star) {
            mask = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (*mask == L'*')
        ++mask;
    return *mask == 0;
}

// True only for "." and ".."; a name such as "..x" passes.
bool IsDots(const WCHAR* name) { return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)); }

}  // namespace

CFileFinder::CFileFinder(const FileFindSettings& settings) : m_settings(settings) {}

CFileFinder::~CFileFinder() = default;

void CFileFinder::Clear()
{
    m_entries.clear();
    m_totalSize = 0;
}

void CFileFinder::Find()
{
    Clear();
    FindRecursive(m_settings.root);
}

std::wstring CFileFinder::CombinePath(const std::wstring& folder, const std::wstring& name)
{
    std::wstring path = folder;
    if (!folder.empty() && !name.empty() && folder.back() != L'\\')
        path += L'\\';
    path += name;
    return path;
}

BOOL CFileFinder::MatchMask(LPCWSTR mask, LPCWSTR name)
{
    // A null mask or name is treated as empty, and an empty mask matches only an empty name.
    return Glob(mask ? mask : L"", name ? name : L"") ? TRUE : FALSE;
}

BOOL CFileFinder::MatchMaskList(const std::wstring& masks, LPCWSTR name)
{
    if (masks.empty())
        return FALSE;
    size_t start = 0;
    for (;;) {
        const size_t end = masks.find(L';', start);
        // An empty segment, as in "*.jpg;;*.png", becomes an empty mask that matches no non-empty
        // name.
        const std::wstring mask = masks.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (MatchMask(mask.c_str(), name))
            return TRUE;
        if (end == std::wstring::npos)
            return FALSE;
        start = end + 1;
    }
}

BOOL CFileFinder::FindNextMatch(HANDLE* handle, WIN32_FIND_DATAW* findData, const std::wstring& folder)
{
    for (;;) {
        BOOL found;
        // A null handle means the search has not started: the first call opens folder\*, and later
        // calls continue it.
        if (*handle == nullptr) {
            HANDLE search = FindFirstFileW(CombinePath(folder, L"*").c_str(), findData);
            found = search != INVALID_HANDLE_VALUE;
            *handle = found ? search : nullptr;
        } else {
            found = FindNextFileW(*handle, findData);
        }
        if (!found) {
            // At the end of the listing the handle is closed and reset to null, so the caller must
            // not close it again.
            if (*handle)
                FindClose(*handle);
            *handle = nullptr;
            return FALSE;
        }
        // Skipping "." and ".." keeps the walk from revisiting the folder or its parent.
        if (!IsDots(findData->cFileName))
            return TRUE;
    }
}

BOOL CFileFinder::Matches(const WIN32_FIND_DATAW& findData) const
{
    // Folders are judged only by the folder exclude list; the include and exclude lists apply to
    // files.
    if (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return !MatchMaskList(m_settings.folderExcludeMasks, findData.cFileName);
    return MatchMaskList(m_settings.includeMasks, findData.cFileName) &&
           !MatchMaskList(m_settings.excludeMasks, findData.cFileName);
}

bool CFileFinder::FindRecursive(const std::wstring& folder)
{
    HANDLE handle = nullptr;
    WIN32_FIND_DATAW findData{};
    while (FindNextMatch(&handle, &findData, folder)) {
        if (Cancelled()) {
            FindClose(handle);
            return false;
        }
        if (!Matches(findData))
            continue;
        const bool isFolder = (findData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // A folder's contents are walked before the folder itself is added. A cancel below closes
        // this level's handle and passes false up, while entries already gathered stay.
        if (isFolder && m_settings.recurse && !FindRecursive(CombinePath(folder, findData.cFileName))) {
            FindClose(handle);
            return false;
        }
        if (isFolder && !m_settings.includeFolders)
            continue;
        m_entries.push_back({findData, folder});
        // The size joins the two 32-bit halves: high 1 and low 5 give 4294967301.
        m_totalSize += (static_cast<uint64_t>(findData.nFileSizeHigh) << 32) | findData.nFileSizeLow;
    }
    return true;
}
