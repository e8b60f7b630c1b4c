// The words of a card in Korean: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

// Returns a new Korean table by value on each call. Hangul labels sit beside Latin ones, including
// single letters ("T", "F", "M", "E", "W"). Both "(주)" and the single character "㈜" are listed as
// company suffixes.
CardKeywords KoreanWords() {
    // Of the tables shown here, only this one fills departmentEndings and placeEndings. "번지"
    // appears in both streetWords and placeEndings. tradeEndings and tradeWords stay empty, and
    // "KR" is the only region.
    return {
        .telephone = {"전화", "전화번호", "대표전화", "직통", "Tel", "Tel.", "TEL", "T", "Phone"},
        .fax = {"팩스", "Fax", "FAX", "F"},
        .mobile = {"휴대폰", "핸드폰", "휴대전화", "모바일", "H.P", "H.P.", "HP", "Mobile", "M"},
        .email = {"이메일", "메일", "E-mail", "Email", "E"},
        .web = {"홈페이지", "웹", "Web", "Homepage", "W"},
        .companySuffixes = {"(주)", "㈜", "주식회사", "유한회사", "(유)", "Co.", "Ltd", "Ltd.", "Inc", "Inc.", "Corp", "Corp."},
        .companyWords = {"그룹", "은행", "대학교", "병원"},
        .titleWords = {"대표이사", "대표", "사장", "부사장", "전무", "상무", "이사", "부장", "차장", "과장", "대리", "주임", "사원", "팀장", "실장",
            "본부장", "소장", "센터장", "연구원", "선임연구원", "책임연구원", "수석연구원", "교수", "Manager", "Director", "CEO"},
        .streetWords = {"번지"},
        .postcodeWords = {},
        .stateCodes = {},
        .stateAreas = {},
        .address = {"주소", "Addr", "Address"},
        .departmentEndings = {"팀", "본부", "연구소", "센터", "사업부", "부서"},
        .placeEndings = {"시", "도", "구", "군", "동", "로", "길", "읍", "면", "리", "층", "번지"},
        .tradeEndings = {},
        .tradeWords = {},
        .dayWords = {"월요일", "화요일", "수요일", "목요일", "금요일", "토요일", "일요일"},
        .regions = {"KR"},
        .addressAccents = {},
    };
}

}  // namespace plat::ocr::card
