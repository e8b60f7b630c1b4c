// The words of a card in Spanish: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

// Returns a new Spanish table by value on each call. Accented and plain spellings are separate
// entries ("Móvil" and "Movil", "ción" and "cion"), as are dotted and undotted forms ("Avda" and
// "Avda.", "S.L." and "SL"). "C/" is listed as a street word with its slash.
CardKeywords SpanishWords() {
    // Initializers keep CardKeywords' member order. The lists written as {} stay empty. Spain
    // ("ES") is the only region listed.
    return {
        .telephone = {"Tel", "Tel.", "Teléfono", "Telf", "Tfno", "Tfno."},
        .fax = {"Fax"},
        .mobile = {"Móvil", "Movil", "Celular", "Cel", "Cel."},
        .email = {"Correo", "E-mail", "Email"},
        .web = {"Web", "Sitio"},
        .companySuffixes = {"S.A.", "SA", "S.L.", "SL", "S.L.U.", "SLU", "S.A.U."},
        .companyWords = {"Grupo", "Compañía"},
        .titleWords = {"Director", "Directora", "Gerente", "Ingeniero", "Ingeniera", "Jefe", "Jefa", "Consultor",
            "Consultora", "Responsable", "Comercial", "Departamento"},
        .streetWords = {"Calle", "C/", "Avenida", "Avda", "Avda.", "Plaza", "Paseo", "Carretera", "Apartado"},
        .postcodeWords = {"C.P.", "CP"},
        .stateCodes = {},
        .stateAreas = {},
        .address = {"Dirección", "Domicilio"},
        .departmentEndings = {},
        .placeEndings = {},
        .tradeEndings = {"ción", "ciones", "cion", "ica", "icas", "ico", "icos", "iva", "ivas", "ivo", "ivos", "ería",
            "erías", "encia", "miento", "mientos", "dad", "dades", "aje"},
        .tradeWords = {"Repuestos", "Refacciones", "Originales", "Reparaciones", "Restaurante", "Hidráulica", "Accesorios"},
        .dayWords = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"},
        .regions = {"ES"},
        .addressAccents = {},
    };
}

}  // namespace plat::ocr::card
