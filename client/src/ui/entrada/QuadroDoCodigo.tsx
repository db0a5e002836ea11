import { useId } from "react";
import logo from "../../assets/logo.png";
import { Icone } from "../comum/Icone";
import type { CodigoQr } from "./useCodigoQr";

const RAIO = 47;
const COMPRIMENTO = 2 * Math.PI * RAIO;

function Caixa({ codigo }: { codigo: CodigoQr }) {
  if (codigo.entrando) {
    return (
      <div className="qr-caixa" role="status">
        <span className="qr-girando" aria-hidden="true" />
        <strong>Conectando…</strong>
        <small>Abrindo suas conversas</small>
      </div>
    );
  }
  if (codigo.erro !== null) {
    return (
      <div className="qr-caixa qr-erro" role="alert">
        <Icone nome="alerta" tamanho={30} />
        <span>{codigo.erro}</span>
        <button type="button" className="qr-tentar" onClick={codigo.gerar}>
          Tentar de novo
        </button>
      </div>
    );
  }
  if (codigo.pausado) {
    return (
      <button type="button" className="qr-caixa qr-pausado" data-teste="qr-pausado" onClick={codigo.gerar}>
        <Icone nome="recarregar" tamanho={22} />
        <strong>Clique para gerar outro código</strong>
      </button>
    );
  }
  if (codigo.imagem !== null) {
    return (
      <div className="qr-caixa">
        <img className="qr-imagem" data-teste="qr" src={codigo.imagem} alt="QR Code para entrar" draggable={false} />
        <img className="qr-logo" src={logo} width={50} height={50} alt="" draggable={false} />
      </div>
    );
  }
  return (
    <div className="qr-caixa" aria-busy="true">
      <span className="qr-carregando" aria-hidden="true" />
    </div>
  );
}

/** The glass square with the ring that empties as the code ages and, in its centre, the white box. */
export function QuadroDoCodigo({ codigo }: { codigo: CodigoQr }) {
  const gradiente = useId();
  const anel = codigo.pareamento !== null && !codigo.pausado && !codigo.entrando;
  return (
    <div className={codigo.entrando ? "qr-quadro entrando" : "qr-quadro"}>
      <svg className="qr-anel" viewBox="0 0 100 100" aria-hidden="true">
        <defs>
          <linearGradient id={gradiente} x1="0" y1="0" x2="1" y2="1">
            <stop offset="0%" stopColor="#8cc8ff" />
            <stop offset="55%" stopColor="#4a90cd" />
            <stop offset="100%" stopColor="#ff6b6f" />
          </linearGradient>
        </defs>
        <circle className="qr-anel-trilho" cx={50} cy={50} r={RAIO} />
        {anel && (
          <circle
            className="qr-anel-progresso"
            cx={50}
            cy={50}
            r={RAIO}
            stroke={`url(#${gradiente})`}
            strokeDasharray={COMPRIMENTO}
            strokeDashoffset={COMPRIMENTO * (1 - codigo.restante)}
            transform="rotate(-90 50 50)"
          />
        )}
      </svg>
      <Caixa codigo={codigo} />
    </div>
  );
}
