#include "link/puerto_tcp.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/mapa_com.h"
#include "link/puerto_termios.h"
#include "platform/bucle_posix.h"
#include "tests/link/servidor_prueba.h"

namespace telvane {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr auto kPaciencia = 20s;
constexpr auto kSilencio = 30ms;

TEST(DireccionTcp, NamesAndAddressesWithTheirPort) {
    EXPECT_EQ(leerDireccionTcp("tcp://servidor.example:4001"), (DireccionTcp{"servidor.example", "4001"}));
    EXPECT_EQ(leerDireccionTcp("tcp://192.168.1.20:1"), (DireccionTcp{"192.168.1.20", "1"}));
    EXPECT_EQ(leerDireccionTcp("tcp://Servidor.Example:0401")->completa(), "tcp://servidor.example:401");
    EXPECT_EQ(leerDireccionTcp("tcp://[FE80::1%Eth0]:09")->texto(), "[fe80::1%Eth0]:9");
    EXPECT_EQ(leerDireccionTcp("tcp://[::1]:65535"), (DireccionTcp{"::1", "65535"}));
    EXPECT_EQ(leerDireccionTcp("tcp://[fe80::1%eth0]:9")->texto(), "[fe80::1%eth0]:9");
}

TEST(DireccionTcp, WhatIsNeitherIsRefused) {
    for (const auto* texto : {"tcp://", "tcp://:4001", "tcp://maquina", "tcp://maquina:", "tcp://maquina:0",
                              "tcp://maquina:65536", "tcp://maquina:40 01", "tcp://ma quina:4001",
                              "tcp://::1:4001", "tcp://[]:4001", "tcp://a/b:4001", "tcp://maquina:4001/",
                              "tcp://usuario@maquina:4001", "/dev/ttyUSB0"}) {
        EXPECT_FALSE(leerDireccionTcp(texto)) << texto;
    }
    for (const auto* par : {"1=tcp://maquina", "1=tcp:/maquina:4001", "1=tcp:maquina:4001"})
        EXPECT_THROW(MapaCom::fijo({par}), ErrorPuerto) << par;
    EXPECT_EQ(MapaCom::fijo({"1=TCP://maquina:4001"}).dispositivo(1), "tcp://maquina:4001");
    EXPECT_EQ(MapaCom::fijo({"1=/dev/serial/by-id/a@1"}).dispositivo(1), "/dev/serial/by-id/a@1");
    EXPECT_EQ(MapaCom::fijo({"1=tcp://maquina:4001"}).dispositivo(1), "tcp://maquina:4001");
}

TEST(DireccionTcp, WhatStandsBeforeTheHostIsNotRepeated) {
    for (const auto* par :
         {"1=tcp://yo:secreta@maquina:4001", "1=Tcp://secreta@maquina:4001", "tcp://yo:secreta@m:1",
          "x=tcp://yo:se/cre ta@secreta@m:1", "1=http://yo:secreta@m", "1=yo:secreta@maquina:4001"}) {
        try {
            static_cast<void>(MapaCom::fijo({par}));
            ADD_FAILURE() << par;
        } catch (const ErrorPuerto& error) {
            EXPECT_EQ(std::string(error.what()).find("secreta"), std::string::npos) << error.what();
            EXPECT_EQ(error.motivo(), MotivoPuerto::lineaInvalida);
        }
    }
}

class PuertoTcpTest : public testing::Test {
   protected:
    BuclePosix bucle;
    ConexionesTcp conexiones{bucle};
    int despertares = 0;

    std::unique_ptr<PuertoTcp> abrir(const DireccionTcp& direccion) {
        return std::make_unique<PuertoTcp>(bucle, conexiones, direccion, [this] { ++despertares; });
    }
    bool esperarDespertares(int cuantos) {
        return bucle.correrHasta([&] { return despertares >= cuantos; }, kPaciencia);
    }
    // Connected, and the waking that told it counted off.
    void conectar(ServidorPrueba& servidor, PuertoTcp& puerto) {
        servidor.aceptar();
        ASSERT_TRUE(bucle.correrHasta([&] { return puerto.listo() && despertares > 0; }, kPaciencia));
        despertares = 0;
    }
    int despertaresEnSilencio() {
        const int antes = despertares;
        static_cast<void>(bucle.correrHasta([] { return false; }, kSilencio));
        return despertares - antes;
    }
    std::string leer(PuertoSerie& puerto, std::size_t cuantos) {
        std::string todo;
        std::array<std::uint8_t, 64> trozo;
        static_cast<void>(bucle.correrHasta(
            [&] {
                while (const auto n = puerto.leer(trozo))
                    todo.append(trozo.begin(), trozo.begin() + static_cast<std::ptrdiff_t>(n));
                return todo.size() >= cuantos;
            },
            kPaciencia));
        return todo;
    }
    // Why reading is refused; the text goes to que.
    MotivoPuerto motivoAlLeer(PuertoSerie& puerto, std::string& que) {
        std::array<std::uint8_t, 8> trozo;
        try {
            while (puerto.leer(trozo) > 0) continue;
        } catch (const ErrorPuerto& error) {
            que = error.what();
            return error.motivo();
        }
        ADD_FAILURE() << "nothing refused";
        return MotivoPuerto::otro;
    }
    static void escribir(PuertoSerie& puerto, const std::string& texto) {
        puerto.escribir(std::span(reinterpret_cast<const std::uint8_t*>(texto.data()), texto.size()));
    }
};

TEST_F(PuertoTcpTest, WhatIsWrittenBeforeTheConnectionIsThereArrives) {
    ServidorPrueba servidor;
    const auto puerto = abrir(servidor.direccion());
    escribir(*puerto, "U");
    escribir(*puerto, "V");
    servidor.aceptar();
    EXPECT_EQ(servidor.recibir(2), "UV");
    servidor.enviar("respuesta");
    EXPECT_EQ(leer(*puerto, 9), "respuesta");
}

TEST_F(PuertoTcpTest, WakesOnceAtTheThresholdHoweverTheBytesAreSplit) {
    ServidorPrueba servidor;
    const auto puerto = abrir(servidor.direccion());
    conectar(servidor, *puerto);
    puerto->umbral(64);
    servidor.enviar(std::string(40, 'a'));
    EXPECT_EQ(despertaresEnSilencio(), 0);
    servidor.enviar(std::string(24, 'b'));
    EXPECT_TRUE(esperarDespertares(1));
    EXPECT_EQ(leer(*puerto, 64), std::string(40, 'a') + std::string(24, 'b'));
    EXPECT_EQ(despertaresEnSilencio(), 0);
}

TEST_F(PuertoTcpTest, ARefusedConnectionIsToldWithItsAddress) {
    ServidorPrueba servidor;
    servidor.dejarDeEscuchar();
    const auto puerto = abrir(servidor.direccion());
    ASSERT_TRUE(esperarDespertares(1));
    std::string que;
    EXPECT_EQ(motivoAlLeer(*puerto, que), MotivoPuerto::noExiste);
    EXPECT_THAT(que, HasSubstr(servidor.direccion().texto() + " rechaza la conexión"));
    EXPECT_THROW(escribir(*puerto, "U"), ErrorPuerto);
    EXPECT_EQ(despertaresEnSilencio(), 0);
}

TEST_F(PuertoTcpTest, ANameThatNobodyHasIsTold) {
    // Too long for any name server to be asked.
    const auto puerto = abrir({std::string(64, 'n') + ".example", "4001"});
    ASSERT_TRUE(esperarDespertares(1));
    std::string que;
    EXPECT_EQ(motivoAlLeer(*puerto, que), MotivoPuerto::noExiste);
    EXPECT_THAT(que, HasSubstr("no se encuentra la máquina"));
}

TEST_F(PuertoTcpTest, AServerThatDoesNotAnswerIsGivenUpWithoutHoldingTheLoop) {
    ServidorPrueba servidor(0);
    // The system takes one more than its queue; what comes then gets no answer.
    const auto primera = abrir(servidor.direccion());
    ASSERT_TRUE(bucle.correrHasta([&] { return primera->listo(); }, kPaciencia));
    const auto puerto = abrir(servidor.direccion());
    EXPECT_FALSE(puerto->listo());
    int vueltas = 0;
    auto alarma = bucle.alarma(10ms, [&] { ++vueltas; });
    ASSERT_TRUE(bucle.correrHasta([&] { return puerto->listo(); }, kPaciencia));
    EXPECT_EQ(vueltas, 1);
    std::string que;
    EXPECT_EQ(motivoAlLeer(*puerto, que), MotivoPuerto::noExiste);
    EXPECT_THAT(que, HasSubstr("no contesta"));
}

TEST_F(PuertoTcpTest, AConnectionThatBreaksIsGoneAndWakesOnlyOnce) {
    for (const bool conCorte : {false, true}) {
        ServidorPrueba servidor;
        const auto puerto = abrir(servidor.direccion());
        conectar(servidor, *puerto);
        conCorte ? servidor.cortar() : servidor.colgar();
        ASSERT_TRUE(esperarDespertares(1));
        EXPECT_EQ(despertaresEnSilencio(), 0);
        std::string que;
        EXPECT_EQ(motivoAlLeer(*puerto, que), MotivoPuerto::desaparecido);
        EXPECT_EQ(motivoAlLeer(*puerto, que), MotivoPuerto::desaparecido);
        EXPECT_EQ(que, "se cortó la conexión con " + servidor.direccion().texto() +
                           ": revise la red y el servidor de puertos");
        despertares = 0;
    }
}

TEST_F(PuertoTcpTest, WhatCameBeforeTheBreakIsStillRead) {
    ServidorPrueba servidor;
    const auto puerto = abrir(servidor.direccion());
    conectar(servidor, *puerto);
    puerto->umbral(64);
    servidor.enviar("fin");
    servidor.colgar();
    ASSERT_TRUE(esperarDespertares(1));
    std::array<std::uint8_t, 8> trozo{};
    EXPECT_EQ(puerto->leer(trozo), 3U);
}

TEST_F(PuertoTcpTest, TheNextOpeningUsesTheSameConnectionWithoutWhatCameMeanwhile) {
    ServidorPrueba servidor;
    {
        const auto puerto = abrir(servidor.direccion());
        conectar(servidor, *puerto);
        servidor.enviar("resto de la consulta anterior");
        ASSERT_TRUE(esperarDespertares(1));
    }
    const auto puerto = abrir(servidor.direccion());
    EXPECT_TRUE(puerto->listo());
    servidor.enviar("nuevo");
    EXPECT_EQ(leer(*puerto, 5), "nuevo");
    EXPECT_FALSE(servidor.hayOtraConexion());
}

TEST_F(PuertoTcpTest, AConnectionThatBrokeBetweenTwoOpeningsIsMadeAnew) {
    ServidorPrueba servidor;
    {
        const auto puerto = abrir(servidor.direccion());
        conectar(servidor, *puerto);
    }
    servidor.colgar();
    const auto puerto = abrir(servidor.direccion());
    conectar(servidor, *puerto);
    servidor.enviar("otra");
    EXPECT_EQ(leer(*puerto, 4), "otra");
}

TEST_F(PuertoTcpTest, AnIdleConnectionIsGivenBackToTheServer) {
    ServidorPrueba servidor;
    {
        const auto puerto = abrir(servidor.direccion());
        conectar(servidor, *puerto);
    }
    // Nothing else is watched: the loop ends once the connection has been given back.
    const auto comienzo = std::chrono::steady_clock::now();
    bucle.correr();
    EXPECT_EQ(servidor.recibir(1), "");
    const auto reposo = std::chrono::steady_clock::now() - comienzo;
    EXPECT_GE(reposo, 2s) << "a wake-up lies between closing and opening";
    EXPECT_LE(reposo, 15s) << "others wait for the port";
}

TEST_F(PuertoTcpTest, APortThatIsClosedWhileItIsBeingConnectedLeavesNothing) {
    ServidorPrueba servidor;
    abrir(servidor.direccion()).reset();
    bucle.correr();
    EXPECT_EQ(despertares, 0);
}

TEST_F(PuertoTcpTest, TheSystemsPortsOpenItByItsNumber) {
    ServidorPrueba servidor;
    PuertosSistema puertos(bucle, MapaCom::fijo({"7=tcp://" + servidor.direccion().texto()}));
    EXPECT_TRUE(puertos.existe(7));
    const auto puerto = puertos.abrir(7, AjustesLinea::leer("19200,n,8,1"), [this] { ++despertares; });
    servidor.aceptar();
    servidor.enviar("hola");
    EXPECT_EQ(leer(*puerto, 4), "hola");
}

TEST(PuertoEnRed, IsDescribedWithoutAskingTheServer) {
    ServidorPrueba servidor;
    const auto ficha = describirPuerto("tcp://" + servidor.direccion().texto());
    EXPECT_EQ(ficha.estado, EstadoPuerto::enRed);
    EXPECT_FALSE(servidor.hayOtraConexion());
}

// The system's own timers find it out, which have no other clock than the machine's.
class MedioAbierta : public PuertoTcpTest {
   protected:
    void exigirQueSeSepa(PuertoTcp& puerto) {
        std::string que;
        ASSERT_TRUE(bucle.correrHasta([&] { return despertares > 0; }, 90s));
        EXPECT_EQ(motivoAlLeer(puerto, que), MotivoPuerto::desaparecido);
        EXPECT_THAT(que, HasSubstr("se cortó la conexión con 127.0.0.1:"));
    }
};

TEST_F(MedioAbierta, AConnectionWithoutAWordIsFoundBroken) {
    ServidorPrueba servidor;
    const auto puerto = abrir(servidor.direccion());
    conectar(servidor, *puerto);
    servidor.ensordecer();
    exigirQueSeSepa(*puerto);
}

TEST_F(MedioAbierta, WhatNobodyAcknowledgesIsAnEnd) {
    ServidorPrueba servidor;
    const auto puerto = abrir(servidor.direccion());
    conectar(servidor, *puerto);
    servidor.ensordecer();
    escribir(*puerto, "U");
    exigirQueSeSepa(*puerto);
}

}  // namespace
}  // namespace telvane
