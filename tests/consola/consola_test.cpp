// The three streams of a console program.
#include <fcntl.h>

#include <csignal>

#include "platform/descriptor.h"
#include "tests/consola/consola_prueba.h"

namespace telvane {
namespace {

using namespace std::chrono_literals;

using testing::HasSubstr;
using testing::Pair;

class Flujos : public ConsolaPrueba {};

TEST_F(Flujos, AResultStandsAsItIs) {
    Consola(entorno).resultado("a\x1b[2J\n");
    EXPECT_EQ(salida.texto(), "a\x1b[2J\n");
    EXPECT_EQ(errores.texto(), "");
}

TEST_F(Flujos, AResultThatNobodyTakesIsAFailure) {
    const Descriptor llena(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_GE(llena(), 0);
    entorno.salida = llena();
    EXPECT_THAT(final([&] { Consola(entorno).resultado("a"); }),
                Pair(CodigoSalida::fallo, HasSubstr("no queda espacio")));
}

TEST_F(Flujos, AnOutputThatWasClosedIsToldBeforeTheWork) {
    EXPECT_THAT(final([&] { Consola(entorno).exigirSalida(); }), Pair(CodigoSalida::hecho, ""));
    entorno.salida = -1;
    EXPECT_THAT(final([&] { Consola(entorno).exigirSalida(); }),
                Pair(CodigoSalida::fallo, HasSubstr("está cerrada")));
}

TEST_F(Flujos, TalkHasNeitherOrdersToTheTerminalNorPasswords) {
    Consola(entorno).aviso("a\x1b[2J\x7f\nen postgresql://ana:secreto@central/");
    EXPECT_EQ(errores.texto(), "a[2J\nen postgresql://ana:…@central/\n");
    EXPECT_EQ(salida.texto(), "");
}

TEST_F(Flujos, TheInputIsReadToItsEndOrToWhatFits) {
    entrada.llenar("abc");
    EXPECT_EQ(Consola(entorno).leerEntrada(10), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    entrada.llenar("abc");
    EXPECT_EQ(Consola(entorno).leerEntrada(2), (std::vector<std::uint8_t>{'a', 'b'}));
}

TEST_F(Flujos, AnInputThatCannotBeReadIsToldWithItsReason) {
    entorno.entrada = -1;
    EXPECT_THAT(final([&] { Consola(entorno).leerEntrada(10); }),
                Pair(CodigoSalida::fallo, HasSubstr("no se pudo leer la entrada: ")));
}

TEST_F(Flujos, ASignalEndsEveryWait) {
    const auto alarma = bucle.alarma(3s, [&] { entorno.senal = SIGTERM; });
    EXPECT_THAT(final([&] { pausar(entorno, 1h); }), Pair(CodigoSalida::interrumpido, "interrumpido"));
    EXPECT_THAT(final([&] { atenderSenal(entorno); }), Pair(CodigoSalida::interrumpido, "interrumpido"));
}

TEST_F(Flujos, AWaitTellsWhetherWhatItWaitsForCame) {
    bool listo = false;
    const auto alarma = bucle.alarma(3s, [&] { listo = true; });
    EXPECT_FALSE(esperar(
        entorno, [&] { return listo; }, 2s));
    EXPECT_TRUE(esperar(
        entorno, [&] { return listo; }, 2s));
}

}  // namespace
}  // namespace telvane
