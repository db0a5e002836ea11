import logo from "../../assets/logo.png";
import { useEstado } from "../../core/comum/estado";
import { abrirPrivacidade } from "../../core/conta/pareamento";
import { Icone } from "../comum/Icone";
import { QuadroDoCodigo } from "./QuadroDoCodigo";
import { useCodigoQr } from "./useCodigoQr";
import "./entrada.css";

function Passos() {
  return (
    <ol className="entrada-passos">
      <li>
        <span className="entrada-numero">1</span>
        <span>
          Abra o <strong>Dovuro Zezirezov</strong> no celular
        </span>
      </li>
      <li>
        <span className="entrada-numero">2</span>
        <span>
          Toque em <strong>Configurações</strong> e depois em <strong>Zoduzu Vorezevad Adi</strong>
        </span>
      </li>
      <li>
        <span className="entrada-numero">3</span>
        <span>Aponte a câmera para o código ao lado e confirme</span>
      </li>
    </ol>
  );
}

/** The screen shown while no account is signed in: how to link this computer, and the code to scan. */
export function Entrada() {
  const aviso = useEstado((e) => e.avisoSaida);
  const codigo = useCodigoQr();
  return (
    <div className="entrada" data-teste="entrada">
      <div className="entrada-topo arrastavel" />
      <div className="entrada-conteudo">
        <section className="entrada-texto">
          <div className="entrada-marca">
            <img src={logo} width={52} height={52} alt="" draggable={false} />
            <div>
              <strong>Dovuro Zezirezov</strong>
              <small>para computador</small>
            </div>
          </div>
          <h1 className="entrada-titulo">
            Suas conversas,
            <br />
            <span className="entrada-gradiente">agora na tela grande.</span>
          </h1>
          <p className="entrada-intro">
            Use a mesma conta do celular. Depois de conectar, as mensagens chegam aqui direto, mesmo com o celular
            desligado.
          </p>
          <Passos />
          <ul className="entrada-notas">
            <li>
              <Icone nome="cadeado" tamanho={15} /> Histórico fechado com uma chave que só o seu celular vê
            </li>
            <li>
              <Icone nome="raio" tamanho={15} /> Notificações do sistema e atalhos de teclado
            </li>
          </ul>
        </section>
        <section className="entrada-cartao">
          {aviso !== null && (
            <div className="entrada-aviso" data-teste="aviso-saida" role="status">
              <Icone nome="info" tamanho={17} />
              <span>{aviso}</span>
            </div>
          )}
          <QuadroDoCodigo codigo={codigo} />
          <p className="entrada-legenda">
            <Icone nome="qr" tamanho={15} /> O código muda a cada 2 minutos
          </p>
          <button type="button" className="entrada-privacidade" onClick={() => void abrirPrivacidade()}>
            Ao conectar você concorda com a política de privacidade
          </button>
        </section>
      </div>
    </div>
  );
}
