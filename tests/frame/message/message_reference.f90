! Reference output of the Fortran runtime for the message writer's test: the
! same items written with list-directed and formatted WRITE. Every record names
! what was written (reals by their bit pattern, so the test rebuilds them
! exactly), followed by the runtime's output:
!   R <bits>                 list-directed line, then the item in ES25.17E3
!   N <integer>              list-directed line
!   M <count>, then <count> item lines (t <text> | i <integer> | r <bits>),
!                            then the list-directed line of those items
!   X <kind> <w> <d> <e> <bits>   then "[field]" (kind F, E, D or ES; e = 0: none)
!   I <w> <integer>          then "[field]"
!   A <w> <length> <text>    then "[field]"
! Usage: message_reference OUTPUT-FILE
program message_reference
  use, intrinsic :: ieee_arithmetic
  implicit none
  integer, parameter :: dp = kind(1d0), i8 = selected_int_kind(18)
  integer, parameter :: out = 10
  real(dp), allocatable :: values(:), field_values(:)
  character(len=1024) :: path
  integer :: i

  call get_command_argument(1, path)
  open(unit=out, file=trim(path), status='replace', action='write')

  call make_values()
  do i = 1, size(values)
    write(out, '(A,Z16.16)') 'R ', transfer(values(i), 0_i8)
    write(out, *) values(i)
    write(out, '(ES25.17E3)') values(i)
  end do

  call integers()
  call mixed_lines()

  do i = 1, size(field_values)
    call real_fields(field_values(i))
  end do
  call integer_fields()
  call text_fields()

  close(out)

contains

  subroutine make_values()
    real(dp) :: special(40), u(2)
    real(dp), allocatable :: random(:)
    integer :: k, n, seed_size
    integer, allocatable :: seed(:)
    real(dp), parameter :: mantissas(6) = [1d0, 1.5d0, -7.25d0, 9.999999999999999d0, &
                                           0.995d0, 3.141592653589793d0]
    real(dp), allocatable :: decades(:)

    special = [0d0, -0d0, 1d0, -1d0, 0.1d0, -0.1d0, nearest(0.1d0, -1d0), &
               -nearest(0.1d0, -1d0), 1d17, -1d17, nearest(1d17, -1d0), -nearest(1d17, -1d0), &
               1d16, 1d15, 0.5d0, 2d0/3d0, 1d0/3d0, huge(1d0), -huge(1d0), tiny(1d0), &
               transfer(1_i8, 1d0), -transfer(1_i8, 1d0), transfer(4503599627370495_i8, 1d0), &
               ieee_value(1d0, ieee_positive_inf), ieee_value(1d0, ieee_negative_inf), &
               ieee_value(1d0, ieee_quiet_nan), 1d-5, 1d100, -1d-100, 123.456d0, &
               12345678.9d0, 9.5d0, 0.95d0, 99.5d0, 2.5d0, 0.125d0, 0.375d0, &
               99999999999999999d0, 1.0000000000000002d0, 0.30000000000000004d0]

    allocate(decades(0))
    do k = -25, 25
      decades = [decades, mantissas * 10d0**k]
    end do

    call random_seed(size=seed_size)
    allocate(seed(seed_size))
    seed = [(12345 + 7 * k, k = 1, seed_size)]
    call random_seed(put=seed)
    n = 400
    allocate(random(n))
    do k = 1, n
      call random_number(u)
      ! mostly moderate exponents, where both forms and all digit counts occur
      if (k <= 300) then
        random(k) = (2 * u(1) - 1) * 10d0**(int(u(2) * 50) - 25)
      else
        random(k) = (2 * u(1) - 1) * 10d0**(int(u(2) * 600) - 300)
      end if
    end do

    values = [special, decades, random]
    field_values = [special, decades(1::3), random(1:80)]
  end subroutine

  subroutine integers()
    integer :: list(8), k
    list = [0, 1, -1, 42, -12345, 2147483647, -2147483647 - 1, 1000000000]
    do k = 1, size(list)
      write(out, '(A,I0)') 'N ', list(k)
      write(out, *) list(k)
    end do
  end subroutine

  subroutine begin_mixed(count)
    integer, intent(in) :: count
    write(out, '(A,I0)') 'M ', count
  end subroutine
  subroutine item_t(s)
    character(len=*), intent(in) :: s
    write(out, '(A)') 't ' // s
  end subroutine
  subroutine item_i(v)
    integer, intent(in) :: v
    write(out, '(A,I0)') 'i ', v
  end subroutine
  subroutine item_r(v)
    real(dp), intent(in) :: v
    write(out, '(A,Z16.16)') 'r ', transfer(v, 0_i8)
  end subroutine

  ! Only reals written in fixed-point form (or not finite) here: a line with a
  ! real in scientific form has the digit count that the R records check.
  subroutine mixed_lines()
    real(dp) :: inf
    inf = ieee_value(1d0, ieee_positive_inf)

    call begin_mixed(1); call item_t('abc')
    write(out, *) 'abc'
    call begin_mixed(1); call item_t('')
    write(out, *) ''
    call begin_mixed(2); call item_t('abc'); call item_t('def')
    write(out, *) 'abc', 'def'
    call begin_mixed(3); call item_t('Q2 = '); call item_r(2.5d0); call item_t(' GeV^2')
    write(out, *) 'Q2 = ', 2.5d0, ' GeV^2'
    call begin_mixed(4); call item_t('x'); call item_i(7); call item_r(-0.5d0); call item_t('y')
    write(out, *) 'x', 7, -0.5d0, 'y'
    call begin_mixed(3); call item_i(1); call item_i(-2147483647 - 1); call item_i(2147483647)
    write(out, *) 1, -2147483647 - 1, 2147483647
    call begin_mixed(3); call item_r(1d0); call item_r(-0d0); call item_r(inf)
    write(out, *) 1d0, -0d0, inf
    call begin_mixed(5)
    call item_t('member'); call item_i(12); call item_t(' of'); call item_t(' set '); call item_i(3)
    write(out, *) 'member', 12, ' of', ' set ', 3
    call begin_mixed(2); call item_r(123.456d0); call item_i(5)
    write(out, *) 123.456d0, 5
  end subroutine

  subroutine field(kind, w, d, e, v)
    character(len=*), intent(in) :: kind
    integer, intent(in) :: w, d, e
    real(dp), intent(in) :: v
    character(len=64) :: fmt
    if (e == 0) then
      write(fmt, '(A,A,I0,A,I0,A)') '("[",', kind, w, '.', d, ',"]")'
    else
      write(fmt, '(A,A,I0,A,I0,A,I0,A)') '("[",', kind, w, '.', d, 'E', e, ',"]")'
    end if
    write(out, '(A,1X,A,3(1X,I0),1X,Z16.16)') 'X', kind, w, d, e, transfer(v, 0_i8)
    write(out, fmt) v
  end subroutine

  subroutine real_fields(v)
    real(dp), intent(in) :: v
    integer :: k
    integer, parameter :: f_w(18) = [0, 0, 0, 1, 2, 2, 3, 3, 3, 4, 5, 6, 8, 10, 12, 20, 25, 40]
    integer, parameter :: f_d(18) = [0, 1, 3, 0, 0, 1, 0, 1, 2, 2, 0, 3, 1, 4, 6, 16, 17, 10]
    integer, parameter :: e_w(10) = [8, 9, 10, 11, 12, 12, 12, 15, 25, 25]
    integer, parameter :: e_d(10) = [1, 4, 4, 4, 4, 4, 4, 8, 17, 16]
    integer, parameter :: e_e(10) = [0, 0, 0, 0, 0, 3, 1, 0, 0, 3]
    integer, parameter :: es_w(9) = [8, 9, 10, 10, 12, 12, 25, 10, 6]
    integer, parameter :: es_d(9) = [1, 3, 3, 0, 3, 3, 17, 3, 0]
    integer, parameter :: es_e(9) = [0, 0, 0, 0, 0, 3, 3, 1, 0]
    do k = 1, size(f_w)
      call field('F', f_w(k), f_d(k), 0, v)
    end do
    do k = 1, size(e_w)
      call field('E', e_w(k), e_d(k), e_e(k), v)
    end do
    call field('D', 10, 4, 0, v)
    call field('D', 25, 17, 0, v)
    do k = 1, size(es_w)
      call field('ES', es_w(k), es_d(k), es_e(k), v)
    end do
  end subroutine

  subroutine integer_fields()
    integer(i8) :: list(10)
    integer :: widths(8), j, k
    character(len=32) :: fmt
    list = [0_i8, 1_i8, -1_i8, 42_i8, -42_i8, 1234_i8, 99999_i8, -2147483648_i8, &
            huge(1_i8), -huge(1_i8) - 1_i8]
    widths = [0, 1, 2, 3, 5, 11, 19, 20]
    do k = 1, size(list)
      do j = 1, size(widths)
        write(fmt, '(A,I0,A)') '("[",I', widths(j), ',"]")'
        write(out, '(A,I0,1X,I0)') 'I ', widths(j), list(k)
        write(out, fmt) list(k)
      end do
    end do
  end subroutine

  subroutine text_field(w, s)
    integer, intent(in) :: w
    character(len=*), intent(in) :: s
    character(len=32) :: fmt
    if (w == 0) then
      fmt = '("[",A,"]")'
    else
      write(fmt, '(A,I0,A)') '("[",A', w, ',"]")'
    end if
    write(out, '(A,I0,1X,I0,1X,A)') 'A ', w, len(s), s
    write(out, fmt) s
  end subroutine

  subroutine text_fields()
    integer :: j
    integer, parameter :: widths(6) = [0, 1, 2, 3, 5, 12]
    do j = 1, size(widths)
      call text_field(widths(j), 'abc')
      call text_field(widths(j), '')
      call text_field(widths(j), 'two words')
      call text_field(widths(j), ' lead')
    end do
  end subroutine

end program
