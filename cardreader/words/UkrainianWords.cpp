// The words of a card in Ukrainian: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

CardKeywords UkrainianWords() {
    return {
        .telephone = {"Тел", "Тел.", "Телефон", "Т."},
        .fax = {"Факс", "Ф."},
        .mobile = {"Моб", "Моб.", "Мобільний", "Моб.тел."},
        .email = {"E-mail", "Email", "Ел.пошта", "Пошта"},
        .web = {"Сайт", "Web", "Веб"},
        .companySuffixes = {"ТОВ", "ПАТ", "ПрАТ", "АТ", "ФОП", "ТзОВ"},
        .companyWords = {"Компанія", "Група", "Корпорація"},
        .titleWords = {"Директор", "Менеджер", "Інженер", "Керівник", "Начальник", "Спеціаліст", "Консультант",
            "Генеральний", "Заступник", "Відділ"},
        .streetWords = {"вул.", "вул", "вулиця", "просп.", "проспект", "пров.", "буд.", "м.", "бульв.", "пл."},
        .postcodeWords = {},
        .stateCodes = {},
        .stateAreas = {},
        .address = {"Адреса"},
        .departmentEndings = {},
        .placeEndings = {},
        .tradeEndings = {},
        .tradeWords = {},
        .dayWords = {"понеділок", "вівторок", "середа", "четвер", "п'ятниця", "субота", "неділя"},
        .regions = {"UA"},
        .addressAccents = {},
    };
}

}  // namespace plat::ocr::card
