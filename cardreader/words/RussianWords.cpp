// The words of a card in Russian: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

CardKeywords RussianWords() {
    return {
        .telephone = {"Тел", "Тел.", "Телефон", "Т."},
        .fax = {"Факс", "Ф."},
        .mobile = {"Моб", "Моб.", "Мобильный", "Сот", "Сот.", "Сотовый"},
        .email = {"E-mail", "Email", "Эл.почта", "Почта"},
        .web = {"Сайт", "Web", "Веб"},
        .companySuffixes = {"ООО", "ОАО", "ЗАО", "ПАО", "АО", "ИП"},
        .companyWords = {"Компания", "Группа", "Корпорация"},
        .titleWords = {"Директор", "Менеджер", "Инженер", "Руководитель", "Начальник", "Специалист", "Консультант",
            "Генеральный", "Заместитель", "Отдел"},
        .streetWords = {"ул.", "ул", "улица", "пр.", "проспект", "пер.", "переулок", "д.", "дом", "г.", "шоссе",
            "наб."},
        .postcodeWords = {},
        .stateCodes = {},
        .stateAreas = {},
        .address = {"Адрес"},
        .departmentEndings = {},
        .placeEndings = {},
        .tradeEndings = {},
        .tradeWords = {},
        .dayWords = {"понедельник", "вторник", "среда", "четверг", "пятница", "суббота", "воскресенье"},
        .regions = {"RU"},
        .addressAccents = {},
    };
}

}  // namespace plat::ocr::card
