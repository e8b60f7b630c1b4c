// The words of a card in Portuguese: labels, legal forms, company, title and
// street words, and the countries whose numbering plans its numbers follow.
#include "LanguageWords.h"

namespace plat::ocr::card {

CardKeywords PortugueseWords() {
    return {
        .telephone = {"Tel", "Tel.", "Telefone", "Telefones", "Fone", "Fones", "PABX"},
        .fax = {"Fax"},
        // Mobile carriers' names label their numbers too.
        .mobile = {"Telemóvel", "Tlm", "Celular", "Cel", "Móvel", "Nextel", "TIM", "Vivo"},
        .email = {"E-mail", "Email", "Correio"},
        .web = {"Web", "Site"},
        .companySuffixes = {"Ltda", "Ltda.", "Lda", "Lda.", "S.A.", "SA", "S/A", "S/C", "ME", "EIRELI"},
        .companyWords = {"Grupo", "Companhia"},
        .titleWords = {"Diretor", "Diretora", "Director", "Gerente", "Engenheiro", "Engenheira", "Consultor",
            "Consultora", "Coordenador", "Coordenadora", "Comercial"},
        .streetWords = {"Rua", "R.", "Avenida", "Av.", "Praça", "Pça.", "Travessa", "Trav.", "Largo", "Estrada", "Estr.",
            "Alameda", "Al.", "Rodovia", "Rod.", "Jardim", "Jd.", "Vl.", "Pq."},
        .postcodeWords = {"CEP", "C.E.P."},
        .stateCodes = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA", "PB", "PR",
            "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"},
        // Brazil's numbering plan gives each state its area codes.
        .stateAreas = {"AC 68", "AL 82", "AP 96", "AM 92 97", "BA 71 73 74 75 77", "CE 85 88", "DF 61", "ES 27 28",
            "GO 62 64", "MA 98 99", "MT 65 66", "MS 67", "MG 31 32 33 34 35 37 38", "PA 91 93 94", "PB 83",
            "PR 41 42 43 44 45 46", "PE 81 87", "PI 86 89", "RJ 21 22 24", "RN 84", "RS 51 53 54 55", "RO 69", "RR 95",
            "SC 47 48 49", "SP 11 12 13 14 15 16 17 18 19", "SE 79", "TO 63"},
        .address = {"Endereço", "Morada"},
        .departmentEndings = {},
        .placeEndings = {},
        .tradeEndings = {"ção", "ções", "cao", "coes", "ica", "icas", "ico", "icos", "iva", "ivas", "ivo", "ivos", "aria",
            "arias", "ária", "árias", "ência", "ências", "encia", "mento", "mentos", "agem", "agens", "dade", "dades",
            "logia", "ólogo", "óloga"},
        .tradeWords = {"Peça", "Peças", "Original", "Originais", "Genuínas", "Acessórios", "Restaurante",
            "Restaurantes", "Lanchonete", "Churrascaria", "Conserto", "Consertos", "Reparo", "Reparos", "Reformas",
            "Hidráulica", "Hidráulico", "Elétrica", "Elétricos", "Mecânica", "Oficina", "Autopeças", "Serviços",
            "Vendas", "Aluguel", "Assistência", "Técnica", "Eventos", "Eletrônica", "Eletrônicos", "Informática"},
        .dayWords = {"Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado", "Domingo", "Segunda-feira",
            "Terça-feira", "Quarta-feira", "Quinta-feira", "Sexta-feira"},
        .regions = {"BR", "PT"},
        // Read by a reader without the language's letters as "Sao", "JOAO":
        // words whose plain spelling is no other word, and endings no word
        // of the language has plain ("-ao" but the word "ao").
        .addressAccents = {"São", "João", "José", "Sebastião", "Conceição", "Próx.", "Próximo", "Próxima", "Praça",
            "Estação", "Rodoviária", "Condomínio", "Edifício", "Térreo", "Galpão", "Sítio", "Chácara", "Ribeirão",
            "Taboão", "Brasília", "Belém", "Goiânia", "Florianópolis", "Maceió", "Cuiabá", "Macapá", "Niterói",
            "Petrópolis", "Uberlândia", "Jundiaí", "Guarujá", "Itajaí", "Paraná", "Goiás", "Ceará", "Piauí", "Amapá",
            "Maranhão", "Rondônia", "Espírito", "-ções", "-ção", "-ões", "-ães", "-ão"},
    };
}

}  // namespace plat::ocr::card
